#pragma once

#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/x11/helper_tray.h"
#include "mirtel/x11/step_area.h"

#include <memory>

namespace mirtel::x11_pointer_observer {

// Reads the pointer and the left button from the X server, in pixels of the
// area the overlay shows its steps in (x11::StepArea) once the overlay has
// said where that is, else of the primary area as it is at each reading
// (x11::primary_area, the capturer's and the overlay's too).
//
// A reading says the left button is pressed when it is down now or was
// pressed at any moment since the previous reading: the session samples
// every tick, and a tap on a touchpad, an assistive tool's click or
// scripted input press and release back to back, between two samples. The
// session then sees that click's press at one reading and its release at
// the next, as it sees a held click. The reading that tells a press gives
// the position where the button went down, not where the pointer is by
// then: a flick that presses outside a target and moves onto it before the
// next reading is judged outside, and the reverse inside. Presses made
// while nothing reads (the session reads only while a step is shown) wait
// in the connection, 64 bytes each at most, and count at the next reading:
// the session takes that one for a press that began before the step was
// shown.
//
// A press on the helper's own tray icon, or one that went to its open tray
// menu (on an item, or elsewhere closing it), counts for nothing: it is not
// told, nor is the button down while it is held, as if it had not been
// made. The helper's panel is left out by the session itself.
//
// Made on the main thread; from then on called only on the session thread,
// through its own connection, opened at the first reading and again at the
// first after the server went away.
class X11PointerObserver final : public session::PointerObserver {
public:
    // `helper_tray` (none: no presses are left out) is shared with the tray,
    // which keeps it; `step_area` (none: the primary area) with the overlay.
    explicit X11PointerObserver(std::shared_ptr<x11::HelperTray const> helper_tray = nullptr,
                                std::shared_ptr<x11::StepArea const> step_area = nullptr);
    ~X11PointerObserver() override;
    X11PointerObserver(X11PointerObserver const&) = delete;
    X11PointerObserver& operator=(X11PointerObserver const&) = delete;

    // Neither rounded nor clamped: a pointer on another monitor may lie at
    // negative coordinates or beyond the primary area's size.
    session::RequirementResult<session::PointerSample> pointer() override;

private:
    class Connection;
    std::shared_ptr<x11::HelperTray const> helper_tray_;
    std::shared_ptr<x11::StepArea const> step_area_;
    std::unique_ptr<Connection> connection_;
};

} // namespace mirtel::x11_pointer_observer
