/*
 * Follows pointer input through its two steps: gui_events_of turns one pointer report into GUI
 * events, and apply_gui_events moves queued events into ImGui's input state, one frame's worth per
 * call. The second step may leave events in the queue, and its result says whether it did.
 */
#include "gui_events.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace mirtel::ui_host {
namespace {

using Kind = PointerReport::Kind;
using gui_event::PointerButton;
using gui_event::PointerGone;
using gui_event::PointerMoved;

TEST(GuiEvents, OnlyTheLeftButtonClicksAndTheWheelNever) {
    ui::Vec2 const at{12.5f, 40.0f};
    struct Case {
        char const* name;
        PointerReport report;
        std::vector<GuiEvent> expected;
    };
    // A button event comes after a move to the same point, so the GUI knows the position before
    // the press or release arrives.
    Case const cases[] = {
        {"motion moves", {Kind::Motion, 0, at}, {PointerMoved{at}}},
        {"left press moves, then presses", {Kind::Pressed, 1, at}, {PointerMoved{at}, PointerButton{at, true}}},
        {"left release moves, then releases", {Kind::Released, 1, at}, {PointerMoved{at}, PointerButton{at, false}}},
        {"leaving is gone", {Kind::Leave, 0, at}, {PointerGone{}}},
        {"middle button", {Kind::Pressed, 2, at}, {}},
        {"right button", {Kind::Released, 3, at}, {}},
        {"wheel up", {Kind::Pressed, 4, at}, {}},
        {"wheel down", {Kind::Released, 5, at}, {}},
        {"wheel sideways", {Kind::Pressed, 7, at}, {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(gui_events_of(c.report), c.expected) << c.name;
}

// Each test gets a fresh ImGui context, so no button or position carries over from another test.
class AppliedEvents : public testing::Test {
protected:
    AppliedEvents() : context_(ImGui::CreateContext()) {}
    ~AppliedEvents() override { ImGui::DestroyContext(context_); }
    static ImGuiIO& io() { return ImGui::GetIO(); }

private:
    ImGuiContext* context_;
};

TEST_F(AppliedEvents, AClickBetweenTwoFramesTakesTwoFrames) {
    // The first call applies everything up to the release and stops there, because the button has
    // already changed in this frame. Applying both would leave the button up and hide the click
    // from ImGui.
    GuiEventQueue queue{PointerMoved{{1, 1}}, PointerMoved{{5, 6}},         PointerButton{{5, 6}, true},
                        PointerMoved{{7, 8}}, PointerButton{{7, 8}, false}, PointerMoved{{9, 9}}};
    EXPECT_TRUE(apply_gui_events(queue, io()));
    EXPECT_TRUE(io().MouseDown[0]);
    EXPECT_EQ(io().MousePos.x, 7.0f); // the move after the press is applied too
    // The release and the last move must remain; front() below also needs a queue that isn't
    // empty.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.front(), GuiEvent(PointerButton{{7, 8}, false}));

    EXPECT_FALSE(apply_gui_events(queue, io()));
    EXPECT_FALSE(io().MouseDown[0]);
    EXPECT_EQ(io().MousePos.x, 9.0f);
    EXPECT_TRUE(queue.empty());
}

TEST_F(AppliedEvents, GoneMakesThePointerUnknownAndRepeatedStatesAreNoChange) {
    // The button starts up, so the first release changes nothing and the press still fits in this
    // frame. The second press changes nothing either, which lets the call reach PointerGone and
    // empty the queue. Losing the pointer leaves the button down.
    GuiEventQueue queue{PointerButton{{3, 4}, false}, PointerButton{{3, 4}, true}, PointerButton{{3, 4}, true},
                        PointerGone{}};
    EXPECT_FALSE(apply_gui_events(queue, io()));
    EXPECT_TRUE(io().MouseDown[0]);
    EXPECT_FALSE(ImGui::IsMousePosValid(&io().MousePos));
}

} // namespace
} // namespace mirtel::ui_host
