/*
 * Tests capture() with an empty queue and with two screenshots, then the shows_helper() flag. The
 * last two tests set up the script through one handle and use it through a copy, so they also show
 * that the state is shared.
 */
#include "mirtel/scripted_screen_capturer/scripted_screen_capturer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mirtel::scripted_screen_capturer {
namespace {

session::Screenshot one_pixel(std::uint8_t red) {
    auto pixels = session::share_pixels(std::vector<std::uint8_t>{red, 0, 0, 255});
    return session::Screenshot{.pixels = pixels, .width = 1, .height = 1, .scale_factor = 1.0};
}

// Gives 0 for a failed capture, so the screenshots in the test use other values, 1 and 2, to be
// told apart from a failure.
std::uint8_t red_of(session::RequirementResult<session::Screenshot> const& capture) {
    return capture ? (*capture->pixels)[0] : 0;
}

TEST(ScriptedScreenCapturer, FailsWithoutScreenshots) {
    ScriptedScreenCapturer capturer;
    // A failed capture leaves the queue empty, so the second call fails in the same way, and both
    // are counted.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(capturer.capture().error().message, "the scripted screen capturer has no screenshots");
    EXPECT_EQ(capturer.captures(), 2u);
}

TEST(ScriptedScreenCapturer, GivesEachScreenshotOnceAndRepeatsTheLast) {
    ScriptedScreenCapturer builder;
    builder.push_screenshot(one_pixel(1));
    builder.push_screenshot(one_pixel(2));
    ScriptedScreenCapturer session_handle = builder;

    auto const first = session_handle.capture();
    auto const second = session_handle.capture();
    auto const third = session_handle.capture();
    EXPECT_EQ(red_of(first), 1);
    EXPECT_EQ(red_of(second), 2);
    // Once 1 is taken off, 2 is the only one queued: the second capture leaves it there and the
    // third finds it again.
    EXPECT_EQ(red_of(third), 2);
    // The repeated screenshot shares its pixels.
    EXPECT_EQ(second->pixels, third->pixels);
    EXPECT_EQ(builder.captures(), 3u);
}

TEST(ScriptedScreenCapturer, ShowsTheHelperUntilToldOtherwise) {
    ScriptedScreenCapturer builder;
    ScriptedScreenCapturer session_handle = builder;
    EXPECT_TRUE(session_handle.shows_helper());
    builder.set_shows_helper(false);
    EXPECT_FALSE(session_handle.shows_helper());
}

} // namespace
} // namespace mirtel::scripted_screen_capturer
