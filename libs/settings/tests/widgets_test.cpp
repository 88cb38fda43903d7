// The settings window's widgets in a Dear ImGui context without a window:
// frames are built from a mouse state the test sets, and never rendered.

#include "settings_style.h"
#include "widgets.h"

#include "mirtel/settings/settings_texts.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>

namespace mirtel::settings::widgets {
namespace {

using configuration::Language;

class WidgetsTest : public testing::Test {
protected:
    WidgetsTest() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(880, 640);
        io.DeltaTime = 1.0f / 60;
        apply_settings_style(ImGui::GetStyle());
        install_settings_fonts(*io.Fonts);
        io.Fonts->Build();
        io.FontDefault = settings_font(body_text_size);
    }
    ~WidgetsTest() override { ImGui::DestroyContext(); }

    // One frame with the pointer at `pointer`, the button down or not;
    // `contents` adds the widgets at the window's top-left corner.
    void frame(ImVec2 pointer, bool down, std::function<void()> const& contents) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        // Narrow, so that long texts wrap.
        ImGui::SetNextWindowSize(ImVec2(300, io.DisplaySize.y));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        contents();
        ImGui::End();
        ImGui::Render();
    }

    // Presses and releases the primary button over `pointer`; true when the
    // button reported a click in one of the frames.
    bool click_button(ImVec2 pointer, bool enabled) {
        bool clicked = false;
        auto add = [&] { clicked = button("Save", ButtonKind::Primary, enabled, regular_button) || clicked; };
        frame(pointer, false, add);
        frame(pointer, true, add);
        frame(pointer, false, add);
        frame(pointer, false, add);
        return clicked;
    }

    // The size of what `contents` added last.
    ImVec2 item_size(std::function<void()> const& contents) {
        ImVec2 size;
        frame(ImVec2(-1000, -1000), false, [&] {
            contents();
            size = ImGui::GetItemRectSize();
        });
        return size;
    }
};

TEST_F(WidgetsTest, AnEnabledButtonReportsAClickAndADisabledOneNever) {
    ImVec2 const inside(20, 18);
    EXPECT_TRUE(click_button(inside, true));
    EXPECT_FALSE(click_button(inside, false));
    EXPECT_FALSE(click_button(ImVec2(600, 300), true));
}

TEST_F(WidgetsTest, AButtonIsItsLabelAndPaddingWideAndKeepsItsSizeWhenDisabled) {
    auto size_of = [&](std::string_view label, bool enabled, ButtonSize size) {
        return item_size([&] { button(label, ButtonKind::Secondary, enabled, size); });
    };
    ImVec2 const save = size_of("Save", true, regular_button);
    float const label_width = settings_font(15.5f)->CalcTextSizeA(15.5f, FLT_MAX, -1, "Save").x;
    EXPECT_FLOAT_EQ(save.x, label_width + 2 * 18);
    EXPECT_FLOAT_EQ(save.y, 36);
    ImVec2 const disabled = size_of("Save", false, regular_button);
    EXPECT_FLOAT_EQ(disabled.x, save.x);
    EXPECT_FLOAT_EQ(disabled.y, save.y);
    EXPECT_GT(size_of(settings_texts(Language::Lithuanian).save, true, regular_button).x,
              size_of(settings_texts(Language::English).save, true, regular_button).x);
    EXPECT_FLOAT_EQ(size_of("Sign in", true, large_button).y, 56);
}

TEST_F(WidgetsTest, ALongNoteWrapsOntoFurtherLines) {
    float const one_line = item_size([] { note("Saved."); }).y;
    float const wrapped = item_size([] { note(settings_texts(Language::Italian).computer_notes_blurb); }).y;
    EXPECT_GE(wrapped, 2 * one_line);
}

TEST_F(WidgetsTest, StatusIconsAreEighteenPointsSquare) {
    for (StatusIcon const icon : {StatusIcon::Ok, StatusIcon::Problem}) {
        ImVec2 const size = item_size([&] { status_icon(icon); });
        EXPECT_FLOAT_EQ(size.x, 18);
        EXPECT_FLOAT_EQ(size.y, 18);
    }
}

} // namespace
} // namespace mirtel::settings::widgets
