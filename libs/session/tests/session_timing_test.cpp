/*
 * Checks when a session acts on its own: the end of listening, the repeated instruction, the Done
 * display, hiding the helper, the watch for a settled screen and the pause of a Wait answer. Most
 * tests tick just before a limit and again exactly on it, so a limit that moves either way is
 * noticed. Capture and question counts show what a tick did when the phase alone would not tell.
 * Since reach leaves the clock where it was, a limit can be reckoned from the time set before it.
 */
#include "mirtel/session/session.h"

#include "session_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// The session's time limits, on a fake clock that only the test moves.
namespace mirtel::session {
namespace {

using namespace std::chrono_literals;
using fakes::paper_in;
using fakes::print_button;
using fakes::SessionDriver;

// The smallest step used around a limit. A tick this much earlier must change nothing, while the
// tick on the limit must act.
constexpr Duration just_before = 1ns;

// Gives an empty list in any phase but Listening, so a wrong phase shows up as a failed comparison
// and not as a bad access.
std::vector<float> levels_of(Phase const& phase) {
    auto const* listening = std::get_if<phase::Listening>(&phase);
    return listening ? listening->levels : std::vector<float>{};
}

// One level is read per tick, so 25 ticks bring the values 1 to 25. Dropping the oldest five
// leaves 6 to 25.
TEST(SessionTiming, ListeningEndsAtExactlyThirtySecondsKeepingTheLastTwentyLevels) {
    SessionDriver driver;
    for (int i = 1; i <= 25; ++i)
        driver.world->levels.push_back(static_cast<float>(i));
    // Holds the session in Transcribing, so the phase can be checked after the recording ends.
    driver.world->transcriptions.push_back(fakes::NotYet{});
    driver.send(command::Start{});
    for (int i = 1; i <= 25; ++i)
        driver.tick_at(i * 1s);
    std::vector<float> last_twenty;
    for (int i = 6; i <= 25; ++i)
        last_twenty.push_back(static_cast<float>(i));
    EXPECT_EQ(levels_of(driver.session.state().phase), last_twenty);

    driver.tick_at(30s - just_before);
    EXPECT_EQ(driver.phase(), "Listening");
    // Ticking on without new queued levels does not make the list grow past twenty.
    EXPECT_EQ(levels_of(driver.session.state().phase).size(), 20u);
    driver.tick_at(30s);
    EXPECT_EQ(driver.phase(), "Transcribing");
    EXPECT_EQ(driver.world->recordings_finished, 1);
}

TEST(SessionTiming, StopListeningEndsListeningAtOnce) {
    SessionDriver driver;
    driver.world->transcriptions.push_back(fakes::NotYet{});
    driver.send(command::Start{});
    driver.tick_at(10s);
    driver.send(command::StopListening{});
    EXPECT_EQ(driver.phase(), "Transcribing");
}

// The step is shown at 100 s and so repeated at 125 s. A Repeat command at 145 s restarts the 25
// seconds, which moves the next repetition to 170 s instead of 150 s.
TEST(SessionTiming, ClickStepIsRepeatedAfterTwentyFiveSecondsWithoutAClick) {
    SessionDriver driver;
    driver.world->now = 100s;
    driver.reach(Guidance{Step{print_button()}});
    auto& world = *driver.world;
    ASSERT_EQ(world.spoken.size(), 1u);

    driver.tick_at(125s - just_before);
    EXPECT_EQ(world.spoken.size(), 1u);
    // Taken after the tick just before the limit, so the comparison covers the repeating tick
    // alone.
    int const reads = world.pointer_reads;
    driver.tick_at(125s);
    EXPECT_EQ(world.spoken.size(), 2u);
    EXPECT_EQ(world.pointer_reads, reads); // the repeating tick does not sample

    // Repeat at 20 s after that speaks at once and moves the next one.
    driver.tick_at(145s);
    driver.send(command::Repeat{});
    EXPECT_EQ(world.spoken.size(), 3u);
    driver.tick_at(170s - just_before);
    EXPECT_EQ(world.spoken.size(), 3u);
    driver.tick_at(170s);
    // Four in all: when shown, at 125 s, on the command and at 170 s.
    EXPECT_EQ(world.spoken, (std::vector<std::string>(4, "Click Print.")));
}

// Running out differs from Close: the session returns to Idle and forgets the request, but the
// sentence being spoken is not cut off.
TEST(SessionTiming, DoneIsShownForTwoSecondsAndSpeechPlaysOn) {
    SessionDriver driver;
    driver.world->now = 7s;
    driver.reach(Guidance{guidance::Done{.message = "Printed.", .announce = true}});
    int const stops = driver.world->speech_stops;
    driver.tick_at(9s - just_before);
    EXPECT_EQ(driver.phase(), "Done");
    driver.tick_at(9s);
    EXPECT_EQ(driver.phase(), "Idle");
    EXPECT_EQ(driver.world->speech_stops, stops);
    EXPECT_FALSE(driver.session.record.request);
}

// The clock does not move here, so it is the command and not the two-second limit that ends the
// display.
TEST(SessionTiming, CloseEndsTheDoneDisplayAtOnce) {
    SessionDriver driver;
    driver.reach(Guidance{guidance::Done{.message = std::nullopt, .announce = true}});
    driver.send(command::Close{});
    EXPECT_EQ(driver.phase(), "Idle");
    EXPECT_FALSE(driver.world->speaking);
}

// After Next on a manual step shown at 10 s: when the settle watch captures
// and what it shows, with and without the need to hide the helper.
TEST(SessionTiming, SettleWatchHidesThreeTenthsOfASecondOnlyWhenCapturesShowTheHelper) {
    struct Case {
        bool shows_helper;
        Duration first_check;
        char const* phase;
    };
    Case const cases[] = {
        {false, 10s, "LookingAgain"},
        {true, 10s + 300ms, "Hidden"},
    };
    for (auto const& c : cases) {
        SessionDriver driver;
        auto& world = *driver.world;
        world.now = 10s;
        driver.reach(Guidance{Step{paper_in()}});
        // Set after reach, so it affects the watch and not the way to the step.
        world.shows_helper = c.shows_helper;
        world.answers.push_back(Guidance{guidance::CannotHelp{}});
        int const captures = world.captures;
        driver.send(command::Next{});
        EXPECT_EQ(driver.phase(), c.phase);

        // Without hiding, the first check is due at 10 s, where the clock already stands; a tick
        // just before it would turn time back.
        if (c.first_check > 10s) {
            driver.tick_at(c.first_check - just_before);
            EXPECT_EQ(world.captures, captures) << c.phase;
        }
        driver.tick_at(c.first_check);
        // The first capture has nothing to be compared with, so no question can follow it yet.
        EXPECT_EQ(world.captures, captures + 1) << c.phase;
        driver.tick_at(c.first_check + 250ms - just_before);
        EXPECT_EQ(world.captures, captures + 1) << c.phase;
        // The unchanged screen has settled: one more capture for the question.
        driver.tick_at(c.first_check + 250ms);
        // Two captures fall into this tick, the second comparison and the question's own. The
        // helper is already out of the way, so the question needs no further 300 ms of hiding.
        EXPECT_EQ(world.captures, captures + 3) << c.phase;
        EXPECT_EQ(driver.phase(), "LookingAgain") << c.phase;
        EXPECT_EQ(world.queries.at(0).size(), 2u) << c.phase;
    }
}

// Captures of 48 × 30 pixels, one per thumbnail cell.
Screenshot with_first_cells(std::uint8_t grey, std::size_t count) {
    // A capture has 48 × 30 = 1440 pixels of four bytes. The loop changes three channels of the
    // first count pixels and leaves the fourth alone, working on a copy so that the original
    // buffer stays as it was.
    Screenshot screenshot = fakes::grey_screenshot(100);
    std::vector<std::uint8_t> pixels(screenshot.pixels->begin(), screenshot.pixels->end());
    for (std::size_t cell = 0; cell < count; ++cell)
        for (std::size_t channel = 0; channel < 3; ++channel)
            pixels[cell * 4 + channel] = grey;
    screenshot.pixels = session::share_pixels(std::move(pixels));
    return screenshot;
}

// The average runs over 1440 cells. 720 cells changed from 100 to 103 give 720 × 3 / 1440 = 1.5,
// which counts as still changing; 719 cells give about 1.498, which counts as settled.
TEST(SessionTiming, ScreenHasSettledOnlyBelowADifferenceOfOneAndAHalf) {
    struct Case {
        char const* what;
        Screenshot second;
        bool settled;
    };
    Case const cases[] = {
        {"exactly 1.5 on average", with_first_cells(103, 720), false},
        {"just below 1.5", with_first_cells(103, 719), true},
    };
    for (auto const& c : cases) {
        SessionDriver driver;
        auto& world = *driver.world;
        driver.reach(Guidance{Step{paper_in()}});
        // In order: the first comparison, the second one, and the question's capture if the screen
        // has settled.
        world.screenshots = {fakes::grey_screenshot(100), c.second, fakes::grey_screenshot(100)};
        world.answers.push_back(Guidance{guidance::CannotHelp{}});
        driver.send(command::Next{});
        driver.tick();
        driver.tick_at(world.now + 250ms);
        EXPECT_EQ(world.queries.at(0).size(), c.settled ? 2u : 1u) << c.what;
    }
}

// Greys 100 and 102 alternate, a difference of 2 between neighbouring captures, so the watch
// cannot settle and has to run into its limit.
TEST(SessionTiming, ScreenThatKeepsChangingIsAskedAboutAfterThreeSeconds) {
    SessionDriver driver;
    auto& world = *driver.world;
    driver.reach(Guidance{Step{paper_in()}});
    world.screenshots.clear();
    for (int i = 0; i < 20; ++i)
        world.screenshots.push_back(fakes::grey_screenshot(i % 2 == 0 ? 100 : 102));
    world.answers.push_back(Guidance{guidance::CannotHelp{}});
    driver.send(command::Next{});
    for (Duration t = 0ms; t < 3s; t += 250ms)
        driver.tick_at(t);
    driver.tick_at(3s - just_before);
    EXPECT_EQ(world.queries.at(0).size(), 1u);
    // One capture at the start and twelve from 0 to 2.75 s. The next would be due at 3 s.
    EXPECT_EQ(world.captures, 13);
    driver.tick_at(3s);
    EXPECT_EQ(world.queries.at(0).size(), 2u);
    // At the limit just one capture is added, the question's; no further comparison is made.
    EXPECT_EQ(world.captures, 14);
}

// A capture can succeed and still have no pixels to compare. The watch then gives up and the
// question goes out in the same tick with a capture of its own.
TEST(SessionTiming, UnreadableComparisonCaptureEndsTheWatchSilently) {
    SessionDriver driver;
    auto& world = *driver.world;
    driver.reach(Guidance{Step{paper_in()}});
    Screenshot const unreadable{.pixels = nullptr, .width = 0, .height = 0, .scale_factor = 1.0};
    Screenshot const fresh = fakes::grey_screenshot(30);
    world.screenshots = {unreadable, fresh};
    world.answers.push_back(Guidance{guidance::CannotHelp{}});
    driver.send(command::Next{});
    ::testing::internal::CaptureStderr();
    driver.tick();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(world.queries.at(0).size(), 2u);
    EXPECT_EQ(world.queries[0][1].screenshot.pixels, fresh.pixels);
}

// The pause comes first and hiding follows it, so a visible helper moves the capture from 2 s to
// 2.3 s.
TEST(SessionTiming, WaitPausesTwoSecondsThenHidesOnlyWhenCapturesShowTheHelper) {
    struct Case {
        bool shows_helper;
        Duration capture_at;
    };
    Case const cases[] = {{false, 2s}, {true, 2s + 300ms}};
    for (auto const& c : cases) {
        SessionDriver driver;
        auto& world = *driver.world;
        driver.reach(Guidance{guidance::Wait{}});
        world.shows_helper = c.shows_helper;
        EXPECT_EQ(driver.phase(), "LookingAgain");
        int const captures = world.captures;
        driver.tick_at(2s - just_before);
        EXPECT_EQ(driver.phase(), "LookingAgain");
        driver.tick_at(2s);
        if (c.shows_helper) {
            EXPECT_EQ(driver.phase(), "Hidden");
            driver.tick_at(c.capture_at - just_before);
            EXPECT_EQ(world.captures, captures);
        }
        driver.tick_at(c.capture_at);
        // A single capture, for the question itself: after a wait there is no watch for a settled
        // screen.
        EXPECT_EQ(world.captures, captures + 1) << c.shows_helper;
        EXPECT_EQ(world.queries.at(0).size(), 2u) << c.shows_helper;
    }
}

} // namespace
} // namespace mirtel::session
