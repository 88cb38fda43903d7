#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <vector>

struct ImGuiWindow;

namespace mirtel::settings {

// The window's keyboard: Tab and Shift+Tab move the focus through its
// controls in the order they are drawn (the sidebar rows, the page's fields,
// combo boxes, check box and buttons, then the save bar), across the child
// windows that hold them, and Enter activates the focused control as Space
// does. Dear ImGui 1.86 tabs only between text fields inside one child
// window, and gives Enter to text fields alone. Escape in a text field
// leaves it with what was typed, where Dear ImGui 1.86 would put back the
// text the field had when it took the focus. Main thread, like every ImGui
// call.
class TabOrder {
public:
    // Before ImGui::NewFrame: hides Tab from Dear ImGui, which would move the
    // focus its own way, turns a press of Enter outside a text field into
    // the activation Space gives, and hides Escape from a text field that
    // takes the typing.
    void before_frame(ImGuiIO& io);

    // After ImGui::NewFrame, before the controls: moves the focus `moves`
    // controls on from the focused one (back when negative), in the order of
    // the last frame, round from the last to the first. With nothing
    // focused, Tab starts at the first control and Shift+Tab at the last. A
    // text field that gets the focus takes the typing; an open list closes.
    void begin_frame(int moves);

    // After each control that can take the focus; a disabled control (which
    // is no ImGui item) is passed over.
    void add_last_item();
    // A control of the current window by its id, for one (a combo box) after
    // which other items come before the caller gets back.
    void add(ImGuiID id);

    // After the controls: a text field that Escape was pressed in is left,
    // once it has taken in this frame's typing.
    void end_frame();

private:
    struct Stop {
        ImGuiID id;
        ImGuiWindow* window;
        bool text_field;
    };

    void focus(Stop const& stop);

    std::vector<Stop> stops_;      // this frame's, in drawing order
    std::vector<Stop> last_stops_; // the last frame's
    // The control of last_stops_ that has the focus, or had it last (while
    // a combo box's list is open, the focus is in the list).
    std::optional<std::size_t> focused_;
    ImGuiID scroll_to_ = 0; // a control just focused, brought into view when drawn
    bool enter_was_down_ = false;
    bool leave_text_field_ = false;
};

} // namespace mirtel::settings
