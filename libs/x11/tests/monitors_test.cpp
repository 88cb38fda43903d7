/*
 * Tests how the monitors of a display are listed and how the area to work on is chosen from them.
 * Some tests run against a private X server whose monitors they change through xrandr or a
 * fixture; the last passes a list and a screen size directly and needs no server. The choice has
 * two steps: pick a monitor, then keep the part of it inside the root window, with the whole
 * screen where nothing is left.
 */
#include "mirtel/x11/monitors.h"

#include "private_x_server.h"

#include <gtest/gtest.h>

namespace mirtel::x11 {
namespace {

TEST(Monitors, ListsTheScreenAndThenTheMonitorsATestSets) {
    auto server = test_fixtures::PrivateXServer::start({.width = 1280, .height = 720, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();

    // Xvfb marks no monitor primary.
    EXPECT_EQ(monitors(display->get()),
              (std::vector<Monitor>{{.primary = false, .x = 0, .y = 0, .width = 1280, .height = 720}}));
    // Then the first is the one Mirtel works on.
    EXPECT_EQ(primary_area(display->get()), (Monitor{.primary = false, .x = 0, .y = 0, .width = 1280, .height = 720}));

    // The geometry reads as 400 pixels (100 mm) by 300 pixels (75 mm) at 600, 200. The asterisk
    // marks the monitor primary, and "none" ties it to no output.
    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 400/100x300/75+600+200 none"), 0);
    support::Result<std::vector<Monitor>> const listed = monitors(display->get());
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    // The marked monitor is expected in front of the screen's own, though it was added later.
    EXPECT_EQ(listed->front(), (Monitor{.primary = true, .x = 600, .y = 200, .width = 400, .height = 300}));
    EXPECT_EQ(primary_area(display->get()), listed->front());
}

TEST(Monitors, OnTheScreenIsThePartOfAMonitorInsideTheRootWindow) {
    auto server = test_fixtures::PrivateXServer::start({.width = 1920, .height = 1080, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();
    struct Case {
        char const* name;
        Monitor monitor;
        std::optional<Monitor> expected;
    };
    // Only the overlap with the screen stays, and the primary mark with it. From x -960 a width of
    // 1920 leaves 960; from x 1000 it leaves 1920 - 1000 = 920, and from y 300 a height of 1080
    // leaves 780. A monitor at x 1920 starts just past the last column, so it has no part on the
    // screen.
    Case const cases[] = {
        {"the whole screen", {.x = 0, .y = 0, .width = 1920, .height = 1080}, Monitor{.width = 1920, .height = 1080}},
        {"left of and above the origin",
         {.primary = true, .x = -960, .y = -540, .width = 1920, .height = 1080},
         Monitor{.primary = true, .x = 0, .y = 0, .width = 960, .height = 540}},
        {"beyond the right and bottom edges",
         {.x = 1000, .y = 300, .width = 1920, .height = 1080},
         Monitor{.x = 1000, .y = 300, .width = 920, .height = 780}},
        {"wholly off the screen", {.x = -2000, .y = 0, .width = 1920, .height = 1080}, std::nullopt},
        {"touching the edge only", {.x = 1920, .y = 0, .width = 100, .height = 100}, std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(on_screen(display->get(), c.monitor), c.expected) << c.name;
}

// The monitors change under a connection that follows none of XRandR's
// events: each reading gives the area as it is then.
TEST(PrimaryArea, IsReadAfreshWhenTheMonitorsChangeAfterStart) {
    auto server = test_fixtures::PrivateXServer::start({.width = 1920, .height = 1080, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();
    EXPECT_EQ(primary_area(display->get()), (Monitor{.width = 1920, .height = 1080}));

    // The same connection is used throughout, so an area remembered from the first reading would
    // fail the checks that follow.
    ASSERT_TRUE(test_fixtures::set_primary_monitor(-960, -540, 1920, 1080));
    EXPECT_EQ(primary_area(display->get()), (Monitor{.primary = true, .width = 960, .height = 540}));
    ASSERT_TRUE(test_fixtures::set_primary_monitor(1600, 800, 1920, 1080));
    EXPECT_EQ(primary_area(display->get()),
              (Monitor{.primary = true, .x = 1600, .y = 800, .width = 320, .height = 280}));
    // The right edge lies at -3000 + 1920 = -1080, off the screen, so the whole screen is
    // expected, without the primary mark.
    ASSERT_TRUE(test_fixtures::set_primary_monitor(-3000, 0, 1920, 1080));
    EXPECT_EQ(primary_area(display->get()), (Monitor{.width = 1920, .height = 1080}));
}

TEST(PrimaryArea, IsThePrimaryMonitorsPartOnTheScreenElseTheWholeScreen) {
    ScreenSize const screen{.width = 1920, .height = 1080};
    // Not marked primary, which tells the fallback from a marked monitor that happens to cover the
    // screen exactly.
    Monitor const whole_screen{.width = 1920, .height = 1080};
    Monitor const first{.x = 0, .y = 0, .width = 1280, .height = 1024};
    Monitor const second{.x = 1280, .y = 0, .width = 640, .height = 480};
    Monitor const marked_second{.primary = true, .x = 1280, .y = 0, .width = 640, .height = 480};
    struct Case {
        char const* name;
        std::vector<Monitor> listed;
        Monitor expected;
    };
    // The monitor is picked before it is cut to the screen: the first marked one, or the first
    // listed when none is marked. If nothing of it is on the screen, the answer is the whole
    // screen and not the next monitor. A monitor of no size lies inside the screen here and still
    // leaves no area.
    Case const cases[] = {
        {"none listed", {}, whole_screen},
        {"none marked: the first listed", {first, second}, first},
        {"the marked one, listed second", {first, marked_second}, marked_second},
        {"two marked: the first of them",
         {first, marked_second, {.primary = true, .x = 10, .y = 10, .width = 20, .height = 20}},
         marked_second},
        {"exactly the screen",
         {{.primary = true, .width = 1920, .height = 1080}},
         {.primary = true, .width = 1920, .height = 1080}},
        {"left of and above the origin",
         {{.primary = true, .x = -960, .y = -540, .width = 1920, .height = 1080}},
         {.primary = true, .x = 0, .y = 0, .width = 960, .height = 540}},
        {"beyond the right and bottom edges",
         {{.x = 1000, .y = 300, .width = 1920, .height = 1080}},
         {.x = 1000, .y = 300, .width = 920, .height = 780}},
        {"wholly off the screen", {{.x = -2000, .y = 0, .width = 1920, .height = 1080}}, whole_screen},
        {"touching the edge only", {{.x = 1920, .y = 0, .width = 100, .height = 100}}, whole_screen},
        {"of no size", {{.primary = true, .x = 10, .y = 10, .width = 0, .height = 0}}, whole_screen},
        // The marked monitor decides, even when another one is on the screen.
        {"the marked one off the screen, another on it",
         {first, {.primary = true, .x = -1280, .y = 0, .width = 1280, .height = 1024}},
         whole_screen},
    };
    for (Case const& c : cases)
        EXPECT_EQ(primary_area(c.listed, screen), c.expected) << c.name;
}

} // namespace
} // namespace mirtel::x11
