/*
 * Tests a watch that remembers the primary area and reads it again only after the server has
 * announced a change. Events make the remembered area stale, through read_events or notice, and
 * the next call of area asks the server anew. Counting the requests on the connection shows that a
 * reading that still holds costs none.
 */
#include "mirtel/x11/primary_area_watch.h"

#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <functional>
#include <string>

namespace mirtel::x11 {
namespace {

// The requests a connection has sent so far.
unsigned long requests_sent(::Display* display) {
    // NextRequest gives the number the next request will get. Xlib counts a request when it is put
    // in the buffer, so one not yet flushed shows up as well.
    return NextRequest(display) - 1;
}

// The monitors change under the watch, by each way a program changes them;
// after any round trip of its connection (a capture's image, a pointer
// reading) the watch knows, and reads the area again once.
TEST(PrimaryAreaWatch, ReadsTheAreaOnceAndAgainAfterEachChangeTheServerAnnounces) {
    auto server = test_fixtures::PrivateXServer::start({.width = 1920, .height = 1080, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();
    ::Display* const connection = display->get();
    PrimaryAreaWatch watch(connection);
    EXPECT_EQ(watch.area(), (Monitor{.width = 1920, .height = 1080}));

    struct Case {
        char const* name;
        std::function<bool()> change;
        Monitor area;
    };
    // Runs the command as another program, so the watch can learn of the change only from the
    // server.
    auto const run = [&](std::string const& command_line) { return (*server)->run(command_line) == 0; };
    // The order matters: each case starts from the monitors the one before it left, and two of
    // them delete what an earlier one set.
    Case const cases[] = {
        {"xrandr sets a primary monitor",
         [&] { return run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"); },
         {.primary = true, .x = 1000, .y = 300, .width = 800, .height = 600}},
        {"it goes", [&] { return run("xrandr --delmonitor mirtel-side"); }, {.width = 1920, .height = 1080}},
        {"another program's monitor becomes primary left of the origin",
         [] { return test_fixtures::set_primary_monitor(-960, -540, 1920, 1080).has_value(); },
         {.primary = true, .width = 960, .height = 540}},
        {"that monitor moves",
         [] { return test_fixtures::set_primary_monitor(1600, 800, 1920, 1080).has_value(); },
         {.primary = true, .x = 1600, .y = 800, .width = 320, .height = 280}},
        {"that one goes too", [&] { return run("xrandr --delmonitor mirtel-test"); }, {.width = 1920, .height = 1080}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long const before = requests_sent(connection);
        ASSERT_TRUE(watch.area());
        watch.read_events();
        ASSERT_TRUE(watch.area());
        EXPECT_EQ(requests_sent(connection), before) << "a reading that holds asks the server nothing";

        ASSERT_TRUE(c.change());
        // The round trip brings in the events the server sent before its reply. False keeps them
        // in the queue; True would throw them away and the watch would miss the change.
        XSync(connection, False);
        watch.read_events();
        // Reading the events only marks the area stale; the call of area after it does the new
        // reading.
        EXPECT_FALSE(watch.holds());
        EXPECT_EQ(watch.area(), c.area);
        EXPECT_TRUE(watch.holds());
    }
}

TEST(PrimaryAreaWatch, TakesOnlyTheEventsThatAnnounceAChange) {
    auto server = test_fixtures::PrivateXServer::start({.width = 640, .height = 480, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();
    PrimaryAreaWatch watch(display->get());
    int randr_events = 0;
    int randr_errors = 0;
    // The server assigns the extension's event numbers when it runs, so the types in the table are
    // offsets from this base.
    ASSERT_TRUE(XRRQueryExtension(display->get(), &randr_events, &randr_errors));
    struct Case {
        char const* name;
        int type;
        bool announces_change;
    };
    Case const cases[] = {
        {"the root window's size or place", ConfigureNotify, true},
        {"XRandR's screen change", randr_events + RRScreenChangeNotify, true},
        {"XRandR's CRTC or output change", randr_events + RRNotify, true},
        {"a key press", KeyPress, false},
        {"a button press", ButtonPress, false},
        {"the pointer's mapping", MappingNotify, false},
        {"a window mapped", MapNotify, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the area hold again, since a case that announces a change leaves it stale for the
        // next.
        ASSERT_TRUE(watch.area());
        ::XEvent event{};
        event.type = c.type;
        EXPECT_EQ(watch.notice(event), c.announces_change);
        EXPECT_EQ(watch.holds(), !c.announces_change);
    }
}

} // namespace
} // namespace mirtel::x11
