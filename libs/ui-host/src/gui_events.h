#pragma once

#include "mirtel/ui/geometry.h"

#include <deque>
#include <optional>
#include <variant>
#include <vector>

struct ImGuiIO;

namespace mirtel::ui_host {

// The mouse input a helper window hands to its GUI. Positions are points of
// the window, origin at its top-left corner, y growing downwards.
namespace gui_event {
struct PointerMoved {
    ui::Vec2 position;
    friend bool operator==(PointerMoved const&, PointerMoved const&) = default;
};
// The primary (left) button, without modifier keys.
struct PointerButton {
    ui::Vec2 position;
    bool pressed = false;
    friend bool operator==(PointerButton const&, PointerButton const&) = default;
};
// The pointer left the window.
struct PointerGone {
    friend bool operator==(PointerGone const&, PointerGone const&) = default;
};
} // namespace gui_event

using GuiEvent = std::variant<gui_event::PointerMoved, gui_event::PointerButton, gui_event::PointerGone>;

// The events of one window waiting for its next frame. Main thread only.
using GuiEventQueue = std::deque<GuiEvent>;

// A pointer event as the window system reports it.
struct PointerReport {
    enum class Kind {
        Motion,
        Pressed,
        Released,
        Leave,
    };
    Kind kind = Kind::Motion;
    // 1 left, 2 middle, 3 right, 4 to 7 the wheel's steps, 8 and up extra.
    unsigned button = 0;
    ui::Vec2 position;
};

// The GUI events of one report: a move, a move and a button change for the
// left button, "gone" when the pointer leaves; none for the other buttons
// and the wheel.
std::vector<GuiEvent> gui_events_of(PointerReport const& report);

// Hands queued events to ImGui's input state. ImGui reads the mouse as a
// state once per frame, so a press and a release in the same frame would be
// lost: at most one change of the button is applied per frame, and the
// events after it stay queued. True when events are left for another frame.
bool apply_gui_events(GuiEventQueue& queue, ImGuiIO& io);

} // namespace mirtel::ui_host
