/*
 * Checks how the delay a frame asks for becomes at most one pending redraw. The tests hand in
 * their own time points, so nothing sleeps: after_frame replaces whatever was pending, wait_time
 * gives the time left or nullopt, and take_due answers true once when the time has come.
 */
#include "mirtel/ui/redraw_timer.h"

#include <gtest/gtest.h>

namespace mirtel::ui {
namespace {

using namespace std::chrono_literals;
using Clock = RedrawTimer::Clock;

TEST(RedrawTimer, ADelayOfZeroWaitsTheShortestDelay) {
    RedrawTimer timer;
    Clock::time_point const start{};
    timer.after_frame(start, 0ns);
    EXPECT_EQ(timer.wait_time(start), 16'667'000ns);
    EXPECT_FALSE(timer.take_due(start + 16'666'999ns));
    EXPECT_TRUE(timer.take_due(start + 16'667'000ns));
    EXPECT_FALSE(timer.take_due(start + 1s)) << "a timer fires once";
    EXPECT_EQ(timer.wait_time(start + 1s), std::nullopt);
}

TEST(RedrawTimer, ALongerDelayIsKeptAndOnlyTheNewestTimerLives) {
    RedrawTimer timer;
    Clock::time_point const start{};
    timer.after_frame(start, 33ms);
    EXPECT_EQ(timer.wait_time(start + 3ms), 30ms);
    timer.after_frame(start + 10ms, 100ms);
    // Both after_frame calls counted. The second moved the due time to 10 ms + 100 ms = 110 ms, so
    // 33 ms passes without firing.
    EXPECT_EQ(timer.generation(), 2u);
    EXPECT_FALSE(timer.take_due(start + 33ms)) << "the earlier timer was superseded";
    EXPECT_TRUE(timer.take_due(start + 110ms));
}

TEST(RedrawTimer, AFrameWantingNoRedrawVoidsTheLiveTimer) {
    RedrawTimer timer;
    Clock::time_point const start{};
    timer.after_frame(start, 33ms);
    timer.after_frame(start + 5ms, RedrawTimer::no_redraw);
    EXPECT_EQ(timer.wait_time(start + 5ms), std::nullopt);
    EXPECT_FALSE(timer.take_due(start + 1h));
}

TEST(RedrawTimer, ADelayBeyondTheClockSetsNoTimer) {
    RedrawTimer timer;
    // The due time would lie 1 s past the last time point the clock can hold, so no timer may
    // result.
    timer.after_frame(Clock::time_point::max() - 1s, 2s);
    EXPECT_EQ(timer.wait_time(Clock::time_point::max() - 1s), std::nullopt);
}

} // namespace
} // namespace mirtel::ui
