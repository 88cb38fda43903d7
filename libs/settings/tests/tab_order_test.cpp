// The window's keyboard order in a Dear ImGui context without a window:
// frames are built from the keys the test sets, and never rendered.

#include "settings_style.h"
#include "tab_order.h"
#include "widgets.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

namespace mirtel::settings {
namespace {

// Indices of the keys in io.KeysDown, as a back end maps them.
constexpr int tab_key = 1;
constexpr int enter_key = 2;
constexpr int keypad_enter_key = 3;
constexpr int space_key = 4;
constexpr int escape_key = 5;

class TabOrderTest : public testing::Test {
protected:
    TabOrderTest() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(880, 640);
        io.DeltaTime = 1.0f / 60;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.KeyMap[ImGuiKey_Tab] = tab_key;
        io.KeyMap[ImGuiKey_Enter] = enter_key;
        io.KeyMap[ImGuiKey_KeyPadEnter] = keypad_enter_key;
        io.KeyMap[ImGuiKey_Space] = space_key;
        io.KeyMap[ImGuiKey_Escape] = escape_key;
        apply_settings_style(ImGui::GetStyle());
        install_settings_fonts(*io.Fonts);
        io.Fonts->Build();
        io.FontDefault = settings_font(body_text_size);
    }
    ~TabOrderTest() override { ImGui::DestroyContext(); }

    // One frame of a window laid out like the settings window: two sidebar
    // rows, a page with a text field, a disabled button and a check box, and
    // a save bar, each in a child window of its own. `tab_moves` as the
    // window counts them. Gives the control that shows the focus, if any.
    std::string frame(int tab_moves = 0) {
        ImGuiIO& io = ImGui::GetIO();
        order.before_frame(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        order.begin_frame(tab_moves);
        std::string focused;
        auto stop = [&](char const* name) {
            order.add_last_item();
            if (widgets::keyboard_focused())
                focused = name;
        };
        ImGui::BeginChild("sidebar", ImVec2(200, 600));
        if (ImGui::InvisibleButton("Account", ImVec2(180, 38)))
            clicked.emplace_back("Account");
        stop("Account");
        if (ImGui::InvisibleButton("Preferences", ImVec2(180, 38)))
            clicked.emplace_back("Preferences");
        stop("Preferences");
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("page", ImVec2(400, 500));
        ImGui::InputText("##field", &text);
        field_id = ImGui::GetItemID();
        stop("field");
        widgets::button("Sign out", widgets::ButtonKind::Secondary, false, widgets::regular_button);
        stop("disabled");
        ImGui::Checkbox("check", &checked);
        stop("check");
        ImGui::EndChild();
        ImGui::BeginChild("save_bar", ImVec2(400, 60));
        if (widgets::button("Save", widgets::ButtonKind::Primary, true, widgets::regular_button))
            clicked.emplace_back("Save");
        stop("Save");
        ImGui::EndChild();
        order.end_frame();
        ImGui::End();
        ImGui::Render();
        return focused;
    }

    // Holds `key` down for one frame, then lets it go.
    void press(int key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
    }

    TabOrder order;
    std::string text;
    bool checked = false;
    ImGuiID field_id = 0;
    std::vector<std::string> clicked;
};

TEST_F(TabOrderTest, TabGoesThroughTheControlsInDrawingOrderAcrossChildWindowsAndRoundAgain) {
    frame();
    struct Step {
        int moves;
        char const* focused;
    };
    // A disabled button is passed over.
    Step const steps[] = {
        {1, "Account"}, {1, "Preferences"}, {1, "field"},  {1, "check"},   {1, "Save"},
        {1, "Account"}, {-1, "Save"},       {-1, "check"}, {2, "Account"}, {-2, "check"},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.focused);
        EXPECT_EQ(frame(step.moves), step.focused);
        EXPECT_EQ(frame(), step.focused) << "the focus stays";
    }
    EXPECT_TRUE(clicked.empty()) << "moving the focus activates nothing";
}

TEST_F(TabOrderTest, WithNothingFocusedShiftTabStartsAtTheLastControl) {
    frame();
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(frame(-1), "Save");
}

TEST_F(TabOrderTest, ATextFieldThatGetsTheFocusTakesTheTypingUntilTabLeavesIt) {
    frame();
    frame(1);
    frame(1);
    EXPECT_EQ(frame(1), "field");
    frame();
    EXPECT_EQ(ImGui::GetActiveID(), field_id);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(frame(1), "check");
    frame();
    EXPECT_NE(ImGui::GetActiveID(), field_id);
}

// Dear ImGui 1.86 would put back the text the field had when it took the
// focus. Typing and Escape may reach the same frame.
TEST_F(TabOrderTest, EscapeLeavesATextFieldWithWhatWasTyped) {
    frame();
    frame(3);
    frame();
    ASSERT_EQ(ImGui::GetActiveID(), field_id);
    ImGuiIO& io = ImGui::GetIO();
    io.AddInputCharacter('x');
    frame();
    io.AddInputCharacter('y');
    io.KeysDown[escape_key] = true;
    for (int held = 0; held < 30; ++held)
        frame();
    io.KeysDown[escape_key] = false;
    frame();
    EXPECT_EQ(text, "xy");
    EXPECT_NE(ImGui::GetActiveID(), field_id);
    EXPECT_FALSE(io.WantTextInput);
}

TEST_F(TabOrderTest, CtrlTabOpensNoWindowListOfDearImGuis) {
    frame();
    EXPECT_EQ(frame(1), "Account");
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[tab_key] = true;
    for (int held = 0; held < 30; ++held)
        frame();
    EXPECT_EQ(GImGui->NavWindowingTarget, nullptr);
    io.KeysDown[tab_key] = false;
    io.KeyCtrl = false;
    EXPECT_EQ(frame(), "Account");
}

TEST_F(TabOrderTest, EnterAndSpaceActivateTheFocusedControlButEnterNotInATextField) {
    frame();
    EXPECT_EQ(frame(-1), "Save");
    press(enter_key);
    press(keypad_enter_key);
    press(space_key);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Save", "Save", "Save"}));

    clicked.clear();
    EXPECT_EQ(frame(1), "Account");
    press(enter_key);
    EXPECT_EQ(clicked, std::vector<std::string>{"Account"});

    // In the text field Enter ends the typing, and activates nothing else.
    clicked.clear();
    frame(2);
    frame();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press(enter_key);
    press(enter_key);
    EXPECT_TRUE(clicked.empty());
}

} // namespace
} // namespace mirtel::settings
