/*
 * Events gathered by key() between frames are written over the back end's key states by apply(),
 * which carries only release_now_ into the next frame.
 */
#include "keyboard_events.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <utility>

namespace mirtel::settings {

void KeyboardEvents::key(int key, int action, int mods) {
    if (key == GLFW_KEY_TAB && action != GLFW_RELEASE && (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) == 0)
        tab_moves_ += (mods & GLFW_MOD_SHIFT) != 0 ? -1 : 1;
    if (key < 0)
        return;
    if (action == GLFW_PRESS) {
        pressed_.push_back(key);
        // Down, up, down within one frame ends down, so no release is owed.
        std::erase(released_early_, key);
    } else if (action == GLFW_RELEASE && std::ranges::find(pressed_, key) != pressed_.end()) {
        released_early_.push_back(key);
    }
}

int KeyboardEvents::apply(ImGuiIO& io) {
    // A key pressed again since stays down, so this must run before pressed_ is cleared.
    for (int const key : release_now_)
        if (std::ranges::find(pressed_, key) == pressed_.end() && key < IM_ARRAYSIZE(io.KeysDown))
            io.KeysDown[key] = false;
    release_now_.clear();
    for (int const key : released_early_) {
        if (key < IM_ARRAYSIZE(io.KeysDown)) {
            io.KeysDown[key] = true;
            release_now_.push_back(key);
        }
    }
    released_early_.clear();
    pressed_.clear();
    return std::exchange(tab_moves_, 0);
}

} // namespace mirtel::settings
