#pragma once

#include <vector>

struct ImGuiIO;

namespace mirtel::settings {

// What the keyboard did since the last frame, for the parts of it that
// Dear ImGui 1.86 would lose: it reads which keys are down when a frame
// starts, so a key pressed and released between two frames (a quick tap,
// or xdotool's) never shows. Such a release is put off to the next frame.
// Tab presses are counted, auto-repeat included, for the window's own
// focus order. Main thread (GLFW calls back from glfwPollEvents).
class KeyboardEvents {
public:
    // A key event as GLFW reports it.
    void key(int key, int action, int mods);

    // Before ImGui::NewFrame, after the back end's new frame: the keys
    // released early stay down for this frame and come up in the next one.
    // Gives the Tab presses since the last frame.
    int apply(ImGuiIO& io);

private:
    int tab_moves_ = 0;
    std::vector<int> pressed_;        // since the last frame
    std::vector<int> released_early_; // pressed and released since the last frame
    std::vector<int> release_now_;    // held down for the last frame only
};

} // namespace mirtel::settings
