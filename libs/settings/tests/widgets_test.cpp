// The settings window's widgets in a Dear ImGui context without a window:
// frames are built from a mouse state the test sets, and never rendered.

#include "palette.h"
#include "settings_style.h"
#include "settings_texts.h"
#include "widgets.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>

namespace mirtel::settings::widgets {
namespace {

using configuration::Language;

// Gives each test a Dear ImGui context of its own, with the style and fonts of the settings
// window, since the sizes checked below depend on both. Tests build frames through frame(), either
// directly or by way of click_button() and item_size().
class WidgetsTest : public testing::Test {
protected:
    WidgetsTest() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without this Dear ImGui would keep its window state in an ini file in the working
        // directory, and one run could affect the next.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(880, 640);
        io.DeltaTime = 1.0f / 60;
        apply_settings_style(ImGui::GetStyle());
        install_settings_fonts(*io.Fonts);
        // No rendering back end is there to build the font atlas, and NewFrame() requires a built
        // one. The fonts have to be installed before this.
        io.Fonts->Build();
        io.FontDefault = settings_font(body_text_size);
    }
    ~WidgetsTest() override { ImGui::DestroyContext(); }

    // One frame with the pointer at `pointer`, the button down or not;
    // `contents` adds the widgets at the window's top-left corner.
    void frame(ImVec2 pointer, bool down, std::function<void()> const& contents) {
        ImGuiIO& io = ImGui::GetIO();
        // NewFrame() turns this state into hovering, presses and releases, so it must be set
        // before that call.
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
        // button() stands on the left of || so that it is called in every frame. The other way
        // round, a click already seen would skip the call and the widget would be missing from the
        // remaining frames.
        auto add = [&] { clicked = button("Save", ButtonKind::Primary, enabled, regular_button) || clicked; };
        // Dear ImGui finds the hovered window among those it knows from earlier frames, so the
        // window has to exist for a frame before the press can reach it.
        frame(pointer, false, add);
        frame(pointer, true, add);
        frame(pointer, false, add);
        frame(pointer, false, add);
        return clicked;
    }

    // The size of what `contents` added last.
    ImVec2 item_size(std::function<void()> const& contents) {
        ImVec2 size;
        // The pointer is far outside the window, so hovering plays no part in the measurement.
        frame(ImVec2(-1000, -1000), false, [&] {
            contents();
            // Must be read before End(), while the widget is still the last item. If several
            // widgets are added, this is the size of the final one alone.
            size = ImGui::GetItemRectSize();
        });
        return size;
    }
};

TEST_F(WidgetsTest, AnEnabledButtonReportsAClickAndADisabledOneNever) {
    ImVec2 const inside(20, 18);
    EXPECT_TRUE(click_button(inside, true));
    EXPECT_FALSE(click_button(inside, false));
    // The same enabled button with the pointer beyond the window, which is 300 wide, shows that
    // the click depends on the position.
    EXPECT_FALSE(click_button(ImVec2(600, 300), true));
}

TEST_F(WidgetsTest, AButtonIsItsLabelAndPaddingWideAndKeepsItsSizeWhenDisabled) {
    auto size_of = [&](std::string_view label, bool enabled, ButtonSize size) {
        return item_size([&] { button(label, ButtonKind::Secondary, enabled, size); });
    };
    ImVec2 const save = size_of("Save", true, regular_button);
    // The wrap width of -1 turns wrapping off, so this is the label on one line at the button's
    // own text size.
    float const label_width = settings_font(15.5f)->CalcTextSizeA(15.5f, FLT_MAX, -1, "Save").x;
    // 18 of padding on each side: a label 30 wide would give a button 66 wide.
    EXPECT_FLOAT_EQ(save.x, label_width + 2 * 18);
    EXPECT_FLOAT_EQ(save.y, 36);
    ImVec2 const disabled = size_of("Save", false, regular_button);
    EXPECT_FLOAT_EQ(disabled.x, save.x);
    EXPECT_FLOAT_EQ(disabled.y, save.y);
    // The labels are "Išsaugoti" and "Save"; a fixed width would make the two equal and fail here.
    EXPECT_GT(size_of(settings_texts(Language::Lithuanian).save, true, regular_button).x,
              size_of(settings_texts(Language::English).save, true, regular_button).x);
    EXPECT_FLOAT_EQ(size_of("Sign in", true, large_button).y, 56);
}

TEST_F(WidgetsTest, ALongNoteWrapsOntoFurtherLines) {
    float const one_line = item_size([] { note("Saved."); }).y;
    float const wrapped = item_size([] { note(settings_texts(Language::Italian).computer_notes_blurb); }).y;
    // Both notes are measured in the same narrow window. If the long text stayed on one line the
    // heights would be equal, well short of double.
    EXPECT_GE(wrapped, 2 * one_line);
}

TEST_F(WidgetsTest, StatusIconsAreEighteenPointsSquare) {
    for (StatusIcon const icon : {StatusIcon::Ok, StatusIcon::Problem}) {
        ImVec2 const size = item_size([&] { status_icon(icon); });
        EXPECT_FLOAT_EQ(size.x, 18);
        EXPECT_FLOAT_EQ(size.y, 18);
    }
}

TEST_F(WidgetsTest, ACentredRowTakesItsHeightAndTheItemSpacingAlsoInAFormRow) {
    std::string const address = "ada@example.com";
    auto value_row = [&](std::string_view value) {
        CentredRow row;
        row.next(line_height(body_text_size));
        wrapped_label(value, body_text_size, palette::white);
        row.end();
    };
    // Three lines in the test window's 300 points, centred as one line is.
    std::string const long_address(120, 'a');
    // Measures the text wrapped at 300, the window's width. It has no spaces, so the lines must
    // break inside the word.
    float const long_height =
        settings_font(body_text_size)->CalcTextSizeA(body_text_size, FLT_MAX, 300, long_address.c_str()).y;
    // Guards the last case below: if a change of font made the text fit on two lines, the test
    // stops here rather than checking something else.
    ASSERT_GT(long_height, 2 * line_height(body_text_size));
    // The gap above a single line centred in the row. A taller value starts at the same offset and
    // extends downwards with no matching gap below: with a row of 40 and a line of 20 the offset
    // is 10, and a text 60 high takes 70.
    float const one_line_offset = (interactive_height - line_height(body_text_size)) / 2;
    struct Case {
        char const* name;
        std::function<void()> contents;
        float height;
    };
    // The lambdas refer to the locals above by reference, so the cases must be run within this
    // test.
    Case const cases[] = {
        {"a value", [&] { value_row(address); }, interactive_height},
        {"a value in a form row", [&] { form_row("Email", [&] { value_row(address); }); }, interactive_height},
        {"a spinner and a note",
         [] {
             CentredRow row;
             row.next(18);
             spinner(18);
             row.next(line_height(small_text_size));
             note("Checking the account");
             row.end();
         },
         interactive_height},
        {"a value taller than the row", [&] { value_row(long_address); }, one_line_offset + long_height},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        float advance = 0;
        frame(ImVec2(-1000, -1000), false, [&] {
            // The distance the cursor moves is measured, not an item's size, because it is what
            // decides where the next widget goes. It includes the spacing after the row, which is
            // why ItemSpacing.y is added to the expected height.
            float const top = ImGui::GetCursorPosY();
            c.contents();
            advance = ImGui::GetCursorPosY() - top;
        });
        EXPECT_NEAR(advance, c.height + ImGui::GetStyle().ItemSpacing.y, 1.0f);
    }
}

} // namespace
} // namespace mirtel::settings::widgets
