#pragma once

#include "mirtel/session/command.h"
#include "mirtel/session/phase.h"
#include "mirtel/session/published_state.h"
#include "mirtel/session/screen_rect.h"
#include "mirtel/session/state.h"
#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/overlay_effects.h"
#include "mirtel/ui/panel_painter.h"
#include "mirtel/ui/placement.h"
#include "mirtel/ui/screen_geometry.h"

#include <cstdint>
#include <optional>

namespace mirtel::ui {

enum class PanelPresence : std::uint8_t {
    Fading = 0, // the phase turned invisible and the helper fades out: painted, clicks ignored
    Shown = 1,
    Hidden = 2, // faded out: no panel is painted and it takes no clicks
};

// What the overlay frame decided, for the host and the panel frame.
struct OverlayFrame {
    double time = 0.0;
    float visibility = 0.0f;
    Staging staging; // not meaningful while the panel is hidden
    session::SpeechState speech = session::SpeechState::Off;
    PanelPresence panel = PanelPresence::Hidden;
    bool clickable = false; // the overlay takes clicks (thinking)
};

// Whether the helper shows in `phase`: in every phase but idle and hidden.
bool is_visible(session::Phase const& phase);

// The panel's areas for a staging, in the panel's own points: their origin
// is the top-left corner of the staging's panel area.
PanelLayout panel_layout(Staging const& staging);

// The helper frame in pixels of the primary display for a staging.
session::ScreenRect helper_frame_of(Staging const& staging, ScreenGeometry const& geometry);

// What the helper shows each frame: the overlay's effects and the mascot,
// then the speech panel drawn over them in the same frame. It reads the
// published state, sends the commands of the helper's own clicks and reports
// the area the helper covers (the tray menu and the shortcut send theirs
// elsewhere). Main thread.
class HelperScene {
public:
    HelperScene(MascotImages mascot, session::PublishedState published, session::CommandSender commands,
                InterfaceTexts const& texts);

    // The mascot's textures, when they are made after the scene (a host
    // that shows its first frame before it decodes them).
    void set_mascot(MascotImages mascot) { mascot_ = mascot; }

    OverlayFrame paint_overlay_frame(DrawingArea& area, ScreenGeometry const& geometry);
    void paint_panel_frame(DrawingArea& area, OverlayFrame const& frame, ScreenGeometry const& geometry);

private:
    MascotImages mascot_;
    std::optional<session::ScreenRect> helper_frame_;
    session::CommandSender commands_;
    session::Phase shown_phase_ = session::phase::Idle{};
    std::optional<StagingAnimation> animation_;
    session::PublishedState published_;
    InterfaceTexts const* texts_;
    float panel_height_ = 340.0f;
};

} // namespace mirtel::ui
