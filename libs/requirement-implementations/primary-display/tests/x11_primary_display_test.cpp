/*
 * Checks which size PrimaryDisplay::detect() reports as monitors are added and moved, and which
 * error it gives when DISPLAY is unset. The first test keeps one X server throughout, so each step
 * builds on the monitors defined before it.
 */
#include "mirtel/primary_display/primary_display.h"

#include "private_x_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mirtel::primary_display {
namespace {

using x11::test_fixtures::PrivateXServer;

void expect_display(support::Result<PrimaryDisplay> const& detected, PrimaryDisplay const& expected) {
    ASSERT_TRUE(detected) << detected.error();
    EXPECT_EQ(detected->scale_factor, expected.scale_factor);
    EXPECT_EQ(detected->width, expected.width);
    EXPECT_EQ(detected->height, expected.height);
}

TEST(X11PrimaryDisplay, IsTheFirstMonitorWhenNoneIsPrimaryElseThePrimaryOne) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    // Xvfb's one monitor is not marked primary.
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 1920, .height = 1080});

    ASSERT_EQ((*server)->run("xrandr --setmonitor mirtel-first 600/150x400/100+0+0 none"), 0);
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 600, .height = 400});

    // The asterisk makes xrandr mark this monitor primary, so it wins over the first one.
    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 800, .height = 600});

    // Its part on the screen, else the whole screen, as the capturer reads it.
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(-960, -540, 1920, 1080));
    // From -960,-540 a 1920 × 1080 monitor has 1920 - 960 = 960 by 1080 - 540 = 540 pixels on the
    // screen.
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 960, .height = 540});
    // The right edge is at -3000 + 1920 = -1080, so no part is on the screen and the whole screen
    // counts.
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(-3000, 0, 1920, 1080));
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 1920, .height = 1080});
}

TEST(X11PrimaryDisplay, WithoutADisplayNamesTheReason) {
    char const* saved = std::getenv("DISPLAY");
    // Copied before unsetenv(), which may invalidate the pointer; afterwards saved is only tested
    // for null.
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    support::Result<PrimaryDisplay> const detected = PrimaryDisplay::detect();
    // Restored before the assertions, since a failing ASSERT_FALSE returns at once and would leave
    // later tests without DISPLAY.
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(detected);
    EXPECT_EQ(detected.error(), "the primary display cannot be detected: no X display is set (DISPLAY is empty)");
}

} // namespace
} // namespace mirtel::primary_display
