#include "input_events.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

namespace mirtel::settings {

namespace {

bool is_modifier(int key) {
    return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER;
}

bool held(ImGuiIO const& io, int left, int right) {
    return io.KeysDown[left] || io.KeysDown[right];
}

// As Dear ImGui's GLFW back end does after each key: a modifier is on while
// either of its keys is down.
void update_modifiers(ImGuiIO& io) {
    io.KeyCtrl = held(io, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
    io.KeyShift = held(io, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
    io.KeyAlt = held(io, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
    io.KeySuper = held(io, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
}

int tab_move(input_event::Key const& key) {
    if (key.key != GLFW_KEY_TAB || key.action == GLFW_RELEASE || (key.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) != 0)
        return 0;
    return (key.mods & GLFW_MOD_SHIFT) != 0 ? -1 : 1;
}

// One frame's taking from the queue: what it has applied so far.
class Frame {
public:
    Frame(ImGuiIO& io, std::array<bool, ImGuiMouseButton_COUNT>& buttons_down) : io_(io), buttons_down_(buttons_down) {}

    // Applies `event` if it belongs to this frame; false when it must wait.
    bool take(InputEvent const& event) {
        return std::visit([this](auto const& e) { return take_event(e); }, event);
    }

    int tab_moves() const { return tab_moves_; }

private:
    bool take_event(input_event::Key const& key) {
        if (key.key < 0 || key.key >= IM_ARRAYSIZE(io_.KeysDown))
            return true; // a key Dear ImGui has no place for
        bool const acts = key.action != GLFW_RELEASE && !is_modifier(key.key);
        if (acted_ || (key.action != GLFW_REPEAT && changed(key.key)))
            return false;
        tab_moves_ += tab_move(key);
        if (key.action != GLFW_REPEAT) {
            io_.KeysDown[key.key] = key.action == GLFW_PRESS;
            update_modifiers(io_);
            changed_keys_.push_back(key.key);
        }
        acted_ = acts;
        takes_characters_ = acts;
        return true;
    }

    bool take_event(input_event::Character const& character) {
        if (acted_ && !takes_characters_)
            return false;
        io_.AddInputCharacter(character.code_point);
        acted_ = true;
        takes_characters_ = true;
        return true;
    }

    bool take_event(input_event::Button const& button) {
        auto const index = static_cast<std::size_t>(button.button);
        if (index >= buttons_down_.size())
            return true; // a button Dear ImGui does not read
        if (acted_)
            return false;
        buttons_down_[index] = button.pressed;
        io_.MousePos = button.position;
        acted_ = true;
        return true;
    }

    bool take_event(input_event::Focus const& focus) {
        if (applied_any())
            return false;
        // Dear ImGui lets go of every key in the frame after a loss: nothing
        // else may come in that frame.
        io_.AddFocusEvent(focus.focused);
        acted_ = true;
        return true;
    }

    bool changed(int key) const { return std::ranges::find(changed_keys_, key) != changed_keys_.end(); }
    bool applied_any() const { return acted_ || !changed_keys_.empty(); }

    ImGuiIO& io_;
    std::array<bool, ImGuiMouseButton_COUNT>& buttons_down_;
    std::vector<int> changed_keys_;
    int tab_moves_ = 0;
    bool acted_ = false;            // the frame's one acting event is in
    bool takes_characters_ = false; // ...and it is a key or characters, which more characters may follow
};

} // namespace

FrameInput InputEvents::apply(ImGuiIO& io) {
    Frame frame(io, buttons_down_);
    while (!queue_.empty() && frame.take(queue_.front()))
        queue_.pop_front();
    for (std::size_t button = 0; button < buttons_down_.size(); ++button)
        io.MouseDown[button] = buttons_down_[button];
    return {frame.tab_moves(), !queue_.empty()};
}

} // namespace mirtel::settings
