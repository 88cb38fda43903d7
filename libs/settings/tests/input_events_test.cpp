// The settings window's input queue in a Dear ImGui context without a
// window: events are queued all at once, as GLFW hands over what came
// between two frames, and frames are built from them until none is left.

#include "input_events.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::settings {
namespace {

using input_event::Button;
using input_event::Character;
using input_event::Focus;
using input_event::Key;

using Events = std::vector<InputEvent>;

// Each key pressed in order, then released in the reverse order, back to
// back: what `xdotool key ctrl+a` sends.
Events chord(std::initializer_list<int> keys) {
    Events events;
    int mods = 0;
    auto mod_of = [](int key) {
        switch (key) {
        case GLFW_KEY_LEFT_CONTROL: return GLFW_MOD_CONTROL;
        case GLFW_KEY_LEFT_SHIFT: return GLFW_MOD_SHIFT;
        case GLFW_KEY_LEFT_ALT: return GLFW_MOD_ALT;
        default: return 0;
        }
    };
    for (int const key : keys) {
        events.emplace_back(Key{key, GLFW_PRESS, mods});
        mods |= mod_of(key);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        mods &= ~mod_of(*key);
        events.emplace_back(Key{*key, GLFW_RELEASE, mods});
    }
    return events;
}

// Capital letters typed, each a key press, its character and the release.
Events typed(std::string_view letters) {
    Events events;
    for (char const letter : letters) {
        int const key = GLFW_KEY_A + (letter - 'A');
        events.emplace_back(Key{key, GLFW_PRESS, 0});
        events.emplace_back(Character{static_cast<unsigned>(letter)});
        events.emplace_back(Key{key, GLFW_RELEASE, 0});
    }
    return events;
}

Events joined(std::initializer_list<Events> parts) {
    Events events;
    for (Events const& part : parts)
        events.insert(events.end(), part.begin(), part.end());
    return events;
}

// A Dear ImGui context of its own with a button, then a text field that
// takes the keyboard with `initial` in it and the cursor at its end.
class Window {
public:
    explicit Window(std::string initial) : text(std::move(initial)) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(880, 640);
        io.DeltaTime = 1.0f / 60;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // As Dear ImGui's GLFW back end maps them.
        std::pair<ImGuiKey, int> const keys[] = {
            {ImGuiKey_Tab, GLFW_KEY_TAB},
            {ImGuiKey_LeftArrow, GLFW_KEY_LEFT},
            {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
            {ImGuiKey_UpArrow, GLFW_KEY_UP},
            {ImGuiKey_DownArrow, GLFW_KEY_DOWN},
            {ImGuiKey_Home, GLFW_KEY_HOME},
            {ImGuiKey_End, GLFW_KEY_END},
            {ImGuiKey_Delete, GLFW_KEY_DELETE},
            {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
            {ImGuiKey_Space, GLFW_KEY_SPACE},
            {ImGuiKey_Enter, GLFW_KEY_ENTER},
            {ImGuiKey_Escape, GLFW_KEY_ESCAPE},
            {ImGuiKey_A, GLFW_KEY_A},
            {ImGuiKey_C, GLFW_KEY_C},
            {ImGuiKey_V, GLFW_KEY_V},
            {ImGuiKey_X, GLFW_KEY_X},
            {ImGuiKey_Y, GLFW_KEY_Y},
            {ImGuiKey_Z, GLFW_KEY_Z},
        };
        for (auto const& [imgui_key, glfw_key] : keys)
            io.KeyMap[imgui_key] = glfw_key;
        io.Fonts->Build();
        // The focus given in the first frame takes the keyboard a frame or
        // two later.
        for (int frame_number = 0; frame_number < 5 && !io.WantTextInput; ++frame_number)
            frame();
        EXPECT_TRUE(io.WantTextInput);
        run(chord({GLFW_KEY_END}));
        tab_moves.clear();
    }
    ~Window() { ImGui::DestroyContext(); }
    Window(Window const&) = delete;
    Window& operator=(Window const&) = delete;

    // One frame; the field takes the keyboard in the first.
    bool frame() {
        ImGuiIO& io = ImGui::GetIO();
        FrameInput const input = queue.apply(io);
        tab_moves.push_back(input.tab_moves);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (ImGui::Button("button", ImVec2(100, 40)))
            ++clicks;
        if (frames++ == 0)
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##field", &text);
        ImGui::End();
        ImGui::Render();
        return input.more;
    }

    // Queues `events` at once and builds frames until the queue is empty,
    // then one more. Gives the number of frames.
    int run(Events const& events) {
        for (InputEvent const& event : events)
            queue.push(event);
        int count = 1;
        while (frame())
            ++count;
        frame();
        return count;
    }

    InputEvents queue;
    std::string text;
    int frames = 0;
    int clicks = 0;
    std::vector<int> tab_moves;
};

// One context at a time: Dear ImGui's current one is global.
TEST(QueuedInput, EveryChordActsInATextFieldThoughItCameBetweenTwoFrames) {

    struct Case {
        char const* name;
        Events events;
        char const* text;
    };
    Case const cases[] = {
        {"Ctrl+A selects all, which typing replaces", joined({chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_A}), typed("X")}),
         "X"},
        {"Ctrl+C copies, Ctrl+V pastes",
         joined({chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_A}), chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_C}),
                 chord({GLFW_KEY_END}), chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_V})}),
         "abcabc"},
        {"Ctrl+X cuts",
         joined({chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_A}), chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_X}),
                 chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_V}), chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_V})}),
         "abcabc"},
        {"Ctrl+Z undoes", joined({chord({GLFW_KEY_BACKSPACE}), chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_Z}), typed("X")}),
         "abcX"},
        {"Shift+Left selects leftwards",
         joined({chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT}), chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT}), typed("X")}),
         "aX"},
        {"Shift+Home selects to the start", joined({chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_HOME}), typed("X")}), "X"},
        {"Shift+End selects to the end",
         joined(
             {chord({GLFW_KEY_HOME}), chord({GLFW_KEY_RIGHT}), chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_END}), typed("X")}),
         "aX"},
        {"a key pressed again and again acts each time",
         joined({chord({GLFW_KEY_LEFT}), chord({GLFW_KEY_LEFT}), chord({GLFW_KEY_LEFT}), typed("XY")}), "XYabc"},
        {"keys and typing take turns", joined({chord({GLFW_KEY_HOME}), typed("X"), chord({GLFW_KEY_END}), typed("Y")}),
         "XabcY"},
        {"a chord just before the window loses the keyboard",
         joined({chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_A}), {Focus{false}, Focus{true}}, typed("X")}), "X"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window window("abc");
        window.run(c.events);
        EXPECT_EQ(window.text, c.text);
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeyShift) << "a modifier left down";
    }
}

TEST(QueuedInput, AChordTakesTwoFramesAndTypingAboutOneALetter) {
    Window window("");
    EXPECT_EQ(window.run(chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_A})), 2);
    EXPECT_EQ(window.run(typed("ABCD")), 5);
    EXPECT_EQ(window.text, "ABCD");
}

TEST(QueuedInput, AClickComesAfterTheTypingBeforeIt) {
    Window window("");
    ImVec2 const on_button(50, 20);
    window.run(joined({typed("AB"), {Button{0, true, on_button}, Button{0, false, on_button}}}));
    EXPECT_EQ(window.text, "AB") << "the click took the keyboard from the field before the typing reached it";
    EXPECT_EQ(window.clicks, 1);
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

TEST(QueuedInput, TabMovesAreCountedInTheFramesThatTakeThem) {
    Window window("");
    window.run(joined(
        {chord({GLFW_KEY_TAB}),
         {Key{GLFW_KEY_TAB, GLFW_PRESS, 0}, Key{GLFW_KEY_TAB, GLFW_REPEAT, 0}, Key{GLFW_KEY_TAB, GLFW_RELEASE, 0}},
         chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_TAB}),
         chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_TAB})}));
    std::erase(window.tab_moves, 0);
    EXPECT_EQ(window.tab_moves, (std::vector<int>{1, 1, 1, -1}));
}

} // namespace
} // namespace mirtel::settings
