/*
 * Turns pointer reports into GUI events and applies queued ones to ImGui's input state in their
 * order, stopping where a second button change would fall in one frame.
 */
#include "gui_events.h"

#include <imgui.h>

#include <cfloat>

namespace mirtel::ui_host {

std::vector<GuiEvent> gui_events_of(PointerReport const& report) {
    using Kind = PointerReport::Kind;
    switch (report.kind) {
    case Kind::Motion: return {gui_event::PointerMoved{report.position}};
    case Kind::Leave: return {gui_event::PointerGone{}};
    case Kind::Pressed:
    case Kind::Released:
        if (report.button != 1)
            return {};
        return {gui_event::PointerMoved{report.position},
                gui_event::PointerButton{report.position, report.kind == Kind::Pressed}};
    }
    return {};
}

bool apply_gui_events(GuiEventQueue& queue, ImGuiIO& io) {
    bool button_changed = false;
    while (!queue.empty()) {
        GuiEvent const& event = queue.front();
        if (auto const* moved = std::get_if<gui_event::PointerMoved>(&event)) {
            io.MousePos = ImVec2(moved->position.x, moved->position.y);
        } else if (std::holds_alternative<gui_event::PointerGone>(event)) {
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        } else if (auto const* button = std::get_if<gui_event::PointerButton>(&event)) {
            // A press while the button is already down is no change and uses up nothing.
            if (button->pressed != io.MouseDown[0]) {
                // Returns before pop_front(), so the event stays first. With a press and a release
                // queued, this frame applies the press and the next one the release.
                if (button_changed)
                    return true;
                button_changed = true;
                io.MouseDown[0] = button->pressed;
            }
            io.MousePos = ImVec2(button->position.x, button->position.y);
        }
        queue.pop_front();
    }
    return false;
}

} // namespace mirtel::ui_host
