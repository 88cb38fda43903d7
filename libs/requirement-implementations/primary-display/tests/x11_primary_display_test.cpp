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
    EXPECT_EQ(detected->origin_x, expected.origin_x);
    EXPECT_EQ(detected->origin_y, expected.origin_y);
}

TEST(X11PrimaryDisplay, IsTheFirstMonitorWhenNoneIsPrimaryElseThePrimaryOne) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    // Xvfb's one monitor is not marked primary.
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 1920, .height = 1080});

    ASSERT_EQ((*server)->run("xrandr --setmonitor mirtel-first 600/150x400/100+0+0 none"), 0);
    expect_display(PrimaryDisplay::detect(), {.scale_factor = 1.0, .width = 600, .height = 400});

    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    expect_display(PrimaryDisplay::detect(),
                   {.scale_factor = 1.0, .width = 800, .height = 600, .origin_x = 1000, .origin_y = 300});
}

TEST(X11PrimaryDisplay, WithoutADisplayNamesTheReason) {
    char const* saved = std::getenv("DISPLAY");
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    support::Result<PrimaryDisplay> const detected = PrimaryDisplay::detect();
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(detected);
    EXPECT_EQ(detected.error(), "screen capture: no X display is set (DISPLAY is empty)");
}

} // namespace
} // namespace mirtel::primary_display
