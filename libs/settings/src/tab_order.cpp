#include "tab_order.h"

#include <imgui_internal.h>

#include <utility>

namespace mirtel::settings {

namespace {

// Dear ImGui's key `key` in the back end's table; a key the back end does
// not map is never down.
bool key_down(ImGuiIO const& io, ImGuiKey key) {
    int const index = io.KeyMap[key];
    return index >= 0 && io.KeysDown[index];
}

void release_key(ImGuiIO& io, ImGuiKey key) {
    if (int const index = io.KeyMap[key]; index >= 0)
        io.KeysDown[index] = false;
}

// Whether a text field takes the typing (as of the last frame).
bool text_field_active() {
    ImGuiContext const& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

} // namespace

void TabOrder::before_frame(ImGuiIO& io) {
    release_key(io, ImGuiKey_Tab);
    bool const enter_down = key_down(io, ImGuiKey_Enter) || key_down(io, ImGuiKey_KeyPadEnter);
    // Only the press, and not in a text field, which takes Enter itself (a
    // field that Enter has just left would otherwise start again).
    if (enter_down && !enter_was_down_ && !io.WantTextInput)
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    enter_was_down_ = enter_down;
    // Elsewhere Escape is Dear ImGui's: it closes an open list.
    if (text_field_active() && key_down(io, ImGuiKey_Escape)) {
        release_key(io, ImGuiKey_Escape);
        leave_text_field_ = true;
    }
}

void TabOrder::begin_frame(int moves) {
    stops_.clear();
    if (moves == 0 || last_stops_.empty())
        return;
    auto const count = static_cast<long>(last_stops_.size());
    long index = focused_ ? static_cast<long>(*focused_) + moves : (moves > 0 ? moves - 1 : count + moves);
    index = (index % count + count) % count;
    focus(last_stops_[static_cast<std::size_t>(index)]);
    focused_ = static_cast<std::size_t>(index);
}

void TabOrder::focus(Stop const& stop) {
    ImGuiContext& g = *GImGui;
    // Closes an open list too.
    ImGui::FocusWindow(stop.window);
    if (g.ActiveId != 0 && g.ActiveId != stop.id)
        ImGui::ClearActiveID();
    ImGui::SetFocusID(stop.id, stop.window);
    // The focus is shown, and the pointer's hover gives way until it moves.
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    if (stop.text_field) {
        g.NavActivateInputId = stop.id;
        g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
    }
    scroll_to_ = stop.id;
}

void TabOrder::add_last_item() {
    ImGuiContext const& g = *GImGui;
    ImGuiID const id = g.LastItemData.ID;
    if (id == 0 || (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0)
        return;
    stops_.push_back({id, g.CurrentWindow, (g.LastItemData.InFlags & ImGuiItemFlags_Inputable) != 0});
    if (id == scroll_to_) {
        ImGui::ScrollToItem();
        scroll_to_ = 0;
    }
}

void TabOrder::add(ImGuiID id) {
    stops_.push_back({id, GImGui->CurrentWindow, false});
}

void TabOrder::end_frame() {
    if (std::exchange(leave_text_field_, false))
        ImGui::ClearActiveID();
    ImGuiID const focused_id = GImGui->NavId;
    for (std::size_t index = 0; index < stops_.size(); ++index)
        if (stops_[index].id == focused_id)
            focused_ = index;
    if (focused_ && *focused_ >= stops_.size())
        focused_.reset();
    last_stops_.swap(stops_);
}

} // namespace mirtel::settings
