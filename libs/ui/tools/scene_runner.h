#pragma once

#include "mirtel/session/published_state.h"
#include "mirtel/ui/gpu.h"
#include "mirtel/ui/helper_scene.h"
#include "mirtel/ui/helper_window.h"

#include <memory>
#include <optional>

namespace mirtel::ui::tools {

// The helper's two windows showing a HelperScene on the current X display,
// frame by frame at times the caller gives: what the pixel tests, the
// screenshots and the benchmark run. A host of its own, without the
// application's main loop. Main thread.
class SceneRunner {
public:
    static support::Result<std::unique_ptr<SceneRunner>> start(session::PublishedState published,
                                                               configuration::Language language);

    // One frame at `time`: the overlay, then the panel unless it is hidden.
    OverlayFrame run_frame(double time);
    // The overlay window's part of a frame alone.
    OverlayFrame run_overlay_frame(double time);

    Gpu& gpu() { return *gpu_; }
    HelperWindow& overlay() { return *overlay_; }
    HelperWindow& panel() { return *panel_; }
    ScreenGeometry const& geometry() const { return geometry_; }
    session::CommandReceiver& commands() { return *commands_; }

private:
    SceneRunner() = default;

    std::unique_ptr<Gpu> gpu_;
    std::unique_ptr<HelperWindow> overlay_;
    std::unique_ptr<HelperWindow> panel_;
    std::optional<session::CommandReceiver> commands_;
    std::optional<HelperScene> scene_;
    ScreenGeometry geometry_;
    ValueAnimations overlay_animations_;
    ValueAnimations panel_animations_;
};

} // namespace mirtel::ui::tools
