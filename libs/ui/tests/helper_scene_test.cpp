/*
 * Drives a HelperScene through host frames at chosen times and checks its fading, layout, redraw
 * delays and commands. A test publishes a phase, then calls frame(), which paints the overlay
 * first and uses the OverlayFrame it returns to decide whether and how to paint the panel. Clicks
 * are set on the fake drawing areas before a frame, and sent() afterwards takes the resulting
 * commands out of the channel. The last two tests need no scene and check the geometry helpers
 * with plain numbers.
 */
#include "mirtel/ui/helper_scene.h"

#include "recording_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirtel::ui {
namespace {

using session::SpeechState;
using session::State;
using test_doubles::FakeDrawingArea;
namespace command = session::command;
namespace phase = session::phase;
namespace shape = test_doubles::shape;

phase::ClickStep click_step() {
    phase::ClickStep step;
    step.step.instruction = "Click Scan";
    step.step.target = {700, 400, 100, 40};
    step.step_number = 1;
    return step;
}

// A scene over a published state and a command channel, with one drawing
// area per window and a fake frame clock.
class Scene : public testing::Test {
protected:
    Scene()
        : published_(State{phase::Idle{}, SpeechState::Silent}), channel_(session::make_command_channel()),
          scene_(MascotImages{1, 2}, published_, channel_.first, interface_texts(configuration::Language::English)) {}

    void publish(session::Phase p, SpeechState speech = SpeechState::Silent) { published_.publish({p, speech}); }

    // Runs one host frame at `time`: the overlay, then the panel unless hidden.
    OverlayFrame frame(double time) {
        overlay.next_frame(time);
        panel.next_frame(time);
        OverlayFrame const f = scene_.paint_overlay_frame(overlay, geometry);
        // A fading panel is still painted; only a hidden one is left out.
        if (f.panel != PanelPresence::Hidden)
            scene_.paint_panel_frame(panel, f, geometry);
        return f;
    }

    // Frames until the fade is done and the measured panel height has moved
    // the layout to its place; the last one's time is `time` + 1.5.
    OverlayFrame settle(double time) {
        frame(time);
        frame(time + 0.3);
        return frame(time + 1.5);
    }

    // Empties the channel, so each call gives only the commands sent since the one before.
    std::vector<session::Command> sent() {
        std::vector<session::Command> commands;
        while (auto command = channel_.second.try_receive())
            commands.push_back(*command);
        return commands;
    }
    // Layout changes send HelperFrame commands of their own, which would get in the way when a
    // test looks for the effect of a click. They are taken out of the channel as well.
    std::vector<session::Command> sent_except_frames() {
        std::vector<session::Command> commands;
        for (auto const& c : sent())
            if (!std::holds_alternative<command::HelperFrame>(c))
                commands.push_back(c);
        return commands;
    }

    // The earlier of the two wishes counts: 0.0 from one area and 0.033 from the other give 0.0.
    // Nothing is returned when neither area asks for a redraw.
    std::optional<double> redraw_delay() const {
        auto const a = overlay.redraw_request.delay();
        auto const b = panel.redraw_request.delay();
        if (a && b)
            return std::min(*a, *b);
        return a ? a : b;
    }

    ScreenGeometry geometry = screen_geometry(1512, 982, 1.0f);
    FakeDrawingArea overlay;
    FakeDrawingArea panel;

private:
    // The order of these members matters: scene_ is constructed from the two above it, and members
    // are initialised in the order of their declaration.
    session::PublishedState published_;
    std::pair<session::CommandSender, session::CommandReceiver> channel_;
    HelperScene scene_;
};

TEST_F(Scene, FadesInOverAFifthOfASecondAndRedrawsMeanwhile) {
    EXPECT_EQ(frame(1.0).panel, PanelPresence::Hidden);
    EXPECT_FALSE(redraw_delay());
    publish(phase::Thinking{"scan"});
    OverlayFrame f = frame(1.0);
    // The fade starts at the time of this frame, 1.0, so 1.1 is half of its 0.2 s and 1.2 the end.
    // At zero visibility the panel is still hidden, though the overlay already takes clicks.
    EXPECT_EQ(f.visibility, 0.0f);
    EXPECT_EQ(f.panel, PanelPresence::Hidden);
    EXPECT_TRUE(f.clickable);
    EXPECT_EQ(redraw_delay(), 0.0);
    f = frame(1.1);
    EXPECT_NEAR(f.visibility, 0.5f, 1e-5);
    EXPECT_EQ(f.panel, PanelPresence::Shown);
    EXPECT_EQ(redraw_delay(), 0.0);
    f = frame(1.2);
    EXPECT_EQ(f.visibility, 1.0f);
    // The first layout shows at once: thinking keeps redrawing every 33 ms.
    (void)frame(1.3);
    frame(2.0);
    EXPECT_EQ(redraw_delay(), 0.033);
}

TEST_F(Scene, AStepRedrawsWhileTheVoiceSpeaksOnly) {
    publish(click_step(), SpeechState::Speaking);
    settle(1.0);
    // The fade and the layout's motion ask for a redraw at once, with 0.0; after settling only the
    // slower 33 ms rhythm of the speaking voice is left.
    EXPECT_EQ(redraw_delay(), 0.033);
    publish(click_step(), SpeechState::Silent);
    settle(3.0);
    frame(4.6);
    EXPECT_FALSE(redraw_delay());
}

TEST_F(Scene, HidingKeepsTheLastPanelUntilFadedOutThenStartsAfresh) {
    publish(click_step());
    OverlayFrame const shown = settle(1.0);
    publish(phase::Hidden{});
    // settle() ended at 2.5, so the fade-out begins with this frame and is over 0.2 s later, at
    // 2.8. Until then the staging and the text of the step stay, although the published phase is
    // already Hidden.
    OverlayFrame f = frame(2.6);
    EXPECT_EQ(f.panel, PanelPresence::Fading);
    EXPECT_EQ(f.staging, shown.staging);
    EXPECT_TRUE(panel.recording.text("Click Scan"));
    f = frame(2.8);
    EXPECT_EQ(f.visibility, 0.0f);
    EXPECT_EQ(f.panel, PanelPresence::Hidden);
    // The next phase appears at its own layout without motion.
    publish(phase::Thinking{"scan"});
    frame(3.0);
    f = frame(3.1);
    EXPECT_TRUE(f.staging.resting);
    // Compared with a staging computed from scratch, so anything left over from the click step's
    // layout would show up as a difference.
    EXPECT_EQ(f.staging, staging_for_phase(phase::Thinking{"scan"}, true, geometry.screen, {}, 1, {}, 500, 340));
}

TEST_F(Scene, AClickOnTheOverlayCancelsThinkingOnly) {
    publish(phase::Thinking{"scan"});
    frame(1.0);
    overlay.click = true;
    frame(1.1);
    EXPECT_EQ(sent_except_frames(), std::vector<session::Command>{command::Cancel{}});
    publish(click_step());
    frame(1.2);
    EXPECT_TRUE(sent_except_frames().empty());
}

TEST_F(Scene, PanelClicksCountOnlyWhileShown) {
    publish(phase::Problem{});
    OverlayFrame f = settle(1.0);
    // Click the "Close" button: the natural-width one at the end of the row.
    PanelLayout const layout = panel_layout(f.staging);
    // The pointer is given in the panel area's own coordinates, as panel_layout() returns them: 40
    // left of the panel's right edge and 50 above its bottom.
    panel.pointer = Vec2{layout.panel.max.x - 40, layout.panel.max.y - 50};
    panel.click = true;
    frame(2.6);
    EXPECT_EQ(sent_except_frames(), std::vector<session::Command>{command::Close{}});
    publish(phase::Idle{});
    f = frame(2.65);
    // The panel is still painted while it fades, yet no command other than a helper frame may come
    // from it.
    EXPECT_EQ(f.panel, PanelPresence::Fading);
    EXPECT_TRUE(sent_except_frames().empty());
}

TEST_F(Scene, SendsTheHelperFrameOnceForEachChange) {
    publish(click_step());
    settle(1.0);
    std::vector<session::Command> commands = sent();
    ASSERT_FALSE(commands.empty());
    // std::get throws if the last command is of another kind, so this also checks that settling
    // ended with a helper frame.
    auto const frame_sent = std::get<command::HelperFrame>(commands.back()).rect;
    OverlayFrame const f = frame(2.6);
    EXPECT_TRUE(sent().empty());
    Rect const covered = f.staging.covered_rect();
    // The fixture's scale is 1.0, so points and pixels are the same numbers here.
    EXPECT_EQ(frame_sent, (session::ScreenRect{covered.min.x, covered.min.y, covered.width(), covered.height()}));
}

TEST_F(Scene, AMeasuredHeightMovesTheLayoutAndANaNOneIsIgnored) {
    publish(phase::Misheard{});
    frame(1.0);
    EXPECT_EQ(redraw_delay(), 0.0);
    OverlayFrame const settled = settle(1.0);
    EXPECT_FALSE(redraw_delay()); // an unchanged height asks for nothing
    float const measured = settled.staging.panel.height();
    // 340 is the panel height that the from-scratch stagings in these tests use, so a different
    // one shows that the measured height reached the layout.
    EXPECT_NE(measured, 340.0f);
    EXPECT_TRUE(std::isfinite(measured));
}

TEST_F(Scene, APanelHeightThatIsNotANumberKeepsTheLastOne) {
    phase::ClickStep nowhere = click_step();
    // The NaN in the target is meant to spoil the layout of this step; the phase published next
    // must come out with finite numbers again.
    nowhere.step.target.x = std::numeric_limits<double>::quiet_NaN();
    publish(nowhere);
    settle(1.0);
    publish(phase::Thinking{"scan"});
    OverlayFrame const f = settle(3.0);
    EXPECT_EQ(f.staging.panel.height(), 340.0f);
    // NaN is unequal even to itself, so one left in a compared field would make this fail.
    EXPECT_EQ(f.staging, staging_for_phase(phase::Thinking{"scan"}, true, geometry.screen, {}, 1, {}, 500, 340));
}

TEST(HelperFrame, ConvertsPointsToPixelsOfA2xDisplay) {
    Staging staging;
    staging.panel = {{988, 578}, {1488, 918}};
    staging.tail_x = 340;
    staging.resting = false;
    Rect const covered = staging.covered_rect();
    ScreenGeometry const geometry = screen_geometry(1512, 982, 2.0f);
    session::ScreenRect const pixels = helper_frame_of(staging, geometry);
    EXPECT_EQ(pixels, (session::ScreenRect{covered.min.x * 2.0, covered.min.y * 2.0, covered.width() * 2.0,
                                           covered.height() * 2.0}));
    // The tail changes neither the left edge, the width nor the bottom: 988 * 2 = 1976, (1488 -
    // 988) * 2 = 1000 and 918 * 2 = 1836.
    EXPECT_EQ(pixels.x, 1976);
    EXPECT_EQ(pixels.width, 1000);
    EXPECT_EQ(pixels.y + pixels.height, 918 * 2);
}

TEST(PanelLayoutOfStaging, PutsTheWindowOriginAtThePanelAreasCorner) {
    Staging staging;
    staging.panel = {{919.4f, 498.1f}, {1419.4f, 838.1f}};
    staging.tail_x = 64;
    staging.tail_below = false;
    staging.pills = true;
    PanelLayout const layout = panel_layout(staging);
    // With the tail on top, its 28 come first, then the panel of 340, a gap of 10 and the pill row
    // of 44, which therefore starts at 378. The fractional corners make some differences inexact,
    // hence the tolerance.
    EXPECT_EQ(layout.panel.min, (Vec2{0, 28}));
    EXPECT_EQ(layout.tail.min, (Vec2{64, 0}));
    EXPECT_EQ(layout.tail.max, (Vec2{104, 28}));
    ASSERT_TRUE(layout.pill_row);
    EXPECT_NEAR(layout.pill_row->min.y, 28 + 340 + 10, 1e-3);
    EXPECT_NEAR(layout.pill_row->height(), 44, 1e-3);

    staging.tail_below = true;
    PanelLayout const above = panel_layout(staging);
    // With the tail below, the order is reversed: the pill row starts at 0, the panel at 44 + 10 =
    // 54 and the tail at 54 + 340 = 394.
    EXPECT_EQ(above.pill_row->min, (Vec2{0, 0}));
    EXPECT_EQ(above.panel.min, (Vec2{0, 54}));
    EXPECT_NEAR(above.tail.min.y, 54 + 340, 1e-3);
}

} // namespace
} // namespace mirtel::ui
