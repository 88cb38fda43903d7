#pragma once

#include "gl_window.h"
#include "helper_windows.h"
#include "imgui_drawing_area.h"
#include "mirtel/session/command.h"
#include "mirtel/session/published_state.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/helper_scene.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/value_animations.h"
#include "mirtel/x11/step_area.h"
#include "x11_host.h"

#include <memory>
#include <optional>

namespace mirtel::ui_host {

// The helper on the X display: one window over the primary area showing
// the whole scene (the dimming, the target's marks, the mascot and the
// speech panel), drawn as one frame and presented at once, so that the
// screen never shows the mascot without its panel or a panel of another
// moment. The window takes the pointer only over the panel, and everywhere
// while the helper thinks (a click then cancels); elsewhere clicks reach
// the applications below. What run_user_interface runs each frame, and what
// the pixel tests, the screenshots and the frame benchmark drive at times of
// their own. Main thread only.
class Host {
public:
    // The overlay window, mapped while a compositing manager runs; its fonts
    // from `baking` when given (bake_fonts_meanwhile() of ui::helper_faces).
    // The area it shows steps in goes to `step_area` too, when given, for
    // the pointer to count their clicks from.
    static support::Result<std::unique_ptr<Host>>
    create(X11Host& x11, GlxVisual const& visual, session::PublishedState published, session::CommandSender commands,
           ui::InterfaceTexts const& texts, std::shared_ptr<x11::StepArea> step_area = {},
           std::future<std::unique_ptr<ImFontAtlas>> baking = {});
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    // Paints the frame at `time` (seconds since the host started): the
    // overlay lies over the primary area, or, while a step with a target is
    // shown, over the area the step's screenshot came from (x11::StepArea);
    // the panel is drawn over it where the staging puts it, and the window's
    // input area follows the panel. Gives the redraw the scene asks for.
    RedrawDelay frame(double time);

    // Mouse events wait for a frame, the compositing manager came or went,
    // or the primary area changed (the overlay follows it at once, unless a
    // step holds it). A parked window shows nothing and takes no pointer:
    // what it is told of itself waits until it shows again.
    bool wants_frame() const {
        return (!parked_ && overlay_->wants_frame()) || overlay_->visible() != x11_.compositing_manager_runs() ||
               x11_.primary_area() != seen_primary_area_;
    }

    // Whether the window is shrunk to a pixel while the helper is away.
    bool parked() const { return parked_; }

    GlWindow& overlay() { return *overlay_; }
    // What the last frame decided.
    ui::OverlayFrame const& last_frame() const { return last_frame_; }

private:
    Host(X11Host& x11, std::unique_ptr<GlWindow> overlay, session::PublishedState published,
         session::CommandSender commands, ui::InterfaceTexts const& texts, std::shared_ptr<x11::StepArea> step_area);
    // Takes the primary area as it is now, and as the step area while the
    // helper is away or hidden, or shows again after that.
    void follow_primary_area(session::Phase const& phase);
    // Where the overlay lies to show `phase`.
    WindowFrame overlay_frame_for(session::Phase const& phase) const;
    RedrawDelay paint(double time, BaseLayerBuilder& base_layer, ui::ScreenGeometry const& geometry);
    // Hides the overlay while no compositing manager runs and says so once.
    void wait_for_compositing_manager();
    void park(WindowFrame const& display);
    void load_mascot();

    X11Host& x11_;
    std::unique_ptr<GlWindow> overlay_;
    session::PublishedState published_;
    ui::HelperScene scene_;
    ui::ValueAnimations overlay_animations_;
    ui::ValueAnimations panel_animations_;
    ui::OverlayFrame last_frame_;
    // The primary area as the last frame saw it.
    x11::Monitor seen_primary_area_;
    // Where steps with a target are shown: the primary area as it was when
    // the helper was last away or hidden, which is when the session takes
    // the screenshots that steps come of. Held from the frame that shows the
    // helper again until it is away or hidden once more.
    x11::Monitor step_area_;
    bool step_area_held_ = false;
    std::shared_ptr<x11::StepArea> shared_step_area_;
    // Where the panel was drawn in the last frame, in window points: what the
    // pointer saw there belongs to the panel, not to the overlay under it.
    std::optional<ui::Rect> panel_area_;
    bool parked_ = false;
    // The helper said it waits for a compositing manager.
    bool waiting_told_ = false;
    // The mascot's images are decoded and uploaded once the first frame is
    // out, or before the first frame that shows the helper.
    bool mascot_loaded_ = false;
};

// The panel's part of the window for a staging: its area with the origin
// on whole pixels, as a window of its own would lie.
AreaPlacement panel_placement(ui::Staging const& staging);

} // namespace mirtel::ui_host
