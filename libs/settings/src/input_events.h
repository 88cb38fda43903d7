#pragma once

#include <imgui.h>

#include <array>
#include <deque>
#include <variant>

namespace mirtel::settings {

// The settings window's input as GLFW reports it, in the order it came.
namespace input_event {
// A key went down (GLFW_PRESS), repeats while held (GLFW_REPEAT) or came up
// (GLFW_RELEASE); `key` is GLFW's key code, `mods` GLFW's modifier bits.
struct Key {
    int key = 0;
    int action = 0;
    int mods = 0;
};
// A character typed, as a Unicode code point.
struct Character {
    unsigned code_point = 0;
};
// A mouse button (GLFW's number, 0 the left one) went down or up, with the
// pointer where it was then, in the window's coordinates.
struct Button {
    int button = 0;
    bool pressed = false;
    ImVec2 position;
};
// The window took or lost the keyboard.
struct Focus {
    bool focused = false;
};
} // namespace input_event

using InputEvent = std::variant<input_event::Key, input_event::Character, input_event::Button, input_event::Focus>;

// What one frame took from the queue.
struct FrameInput {
    // Tab presses, auto-repeat included, for the window's own focus order
    // (Shift+Tab counts -1; with Ctrl or Alt held Tab is no move).
    int tab_moves = 0;
    // Events wait for the next frame, which should come at once.
    bool more = false;
};

// The window's keys, characters, mouse buttons and focus changes, queued as
// they come and handed to Dear ImGui a frame's worth at a time. Dear ImGui
// 1.86 reads keys, modifiers and buttons as states when a frame starts, so a
// chord pressed and released between two frames (an on-screen keyboard,
// xdotool, a busy machine's slow frame) would never show, and a click
// would land before characters typed ahead of it. Each frame takes, in
// order, the events that only set the stage (releases, modifiers going
// down) and then at most one that acts (a key going down or repeating, with
// the characters it typed; characters of their own; a button change; a
// focus change, which must be alone), and never changes a key or button
// twice. The pointer's position is the back end's, but for a frame that
// applies a button change, which puts the pointer where the change came.
// Main thread (GLFW calls back from glfwPollEvents).
class InputEvents {
public:
    void push(InputEvent const& event) { queue_.push_back(event); }

    // After the back end's new frame, before ImGui::NewFrame: applies this
    // frame's events to `io` (whose KeysDown are indexed by GLFW key codes,
    // as the back end maps them) and sets the mouse buttons to the state
    // they have reached in the queue's order.
    FrameInput apply(ImGuiIO& io);

private:
    std::deque<InputEvent> queue_;
    std::array<bool, ImGuiMouseButton_COUNT> buttons_down_{}; // as applied so far, for io.MouseDown
};

} // namespace mirtel::settings
