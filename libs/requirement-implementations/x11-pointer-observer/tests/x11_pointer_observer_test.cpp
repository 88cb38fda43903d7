#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include "mirtel/x11/connection.h"
#include "mirtel/x11/step_area.h"
#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirtel::x11_pointer_observer {
namespace {

using session::PointerSample;
using x11::test_fixtures::PrivateXServer;

// xdotool's events reach the server's input queue a little after it
// returns: read until the pointer shows what the test did, or give up.
PointerSample sample_once(X11PointerObserver& observer, std::function<bool(PointerSample const&)> const& shows) {
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    PointerSample sample;
    do {
        session::RequirementResult<PointerSample> const read = observer.pointer();
        EXPECT_TRUE(read) << read.error().message;
        if (!read)
            return sample;
        sample = *read;
        if (shows(sample))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < give_up);
    return sample;
}

PointerSample sample_at(X11PointerObserver& observer, double x, double y) {
    return sample_once(observer, [=](PointerSample const& sample) { return sample.x == x && sample.y == y; });
}

// Whether each of the next `count` readings says the left button is pressed.
std::vector<bool> presses_in_readings(X11PointerObserver& observer, int count) {
    std::vector<bool> pressed;
    for (int i = 0; i < count; ++i) {
        session::RequirementResult<PointerSample> const read = observer.pointer();
        EXPECT_TRUE(read) << read.error().message;
        pressed.push_back(read && read->pressed);
    }
    return pressed;
}

// A press the way the session sees it: it reads the pointer every tick
// (15 ms) and takes the position given at the reading where the button went
// down; the click is complete at the reading where it is up again.
struct Press {
    double x = 0.0;
    double y = 0.0;

    bool operator==(Press const&) const = default;
};

void PrintTo(Press const& press, std::ostream* out) {
    *out << "(" << press.x << ", " << press.y << ")";
}

// Follows the readings as the session does, from a first reading taken when
// it is made: what came before that one counts for nothing.
class Clicks {
public:
    explicit Clicks(X11PointerObserver& observer) : observer_(observer) {
        session::RequirementResult<PointerSample> const read = observer_.pointer();
        EXPECT_TRUE(read) << read.error().message;
        if (read)
            last_pressed_ = read->pressed;
    }

    // The next click completed, none when none is within 30 s.
    std::optional<Press> next() {
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            session::RequirementResult<PointerSample> const read = observer_.pointer();
            if (!read)
                continue;
            bool const was_pressed = last_pressed_.value_or(read->pressed);
            last_pressed_ = read->pressed;
            if (read->pressed && !was_pressed)
                press_ = Press{read->x, read->y};
            else if (!read->pressed && was_pressed && press_)
                return std::exchange(press_, std::nullopt);
        }
        return std::nullopt;
    }

private:
    X11PointerObserver& observer_;
    std::optional<bool> last_pressed_;
    std::optional<Press> press_;
};

// The click made by `input`, sent while the readings go on.
std::optional<Press> next_click(X11PointerObserver& observer, PrivateXServer const& server, std::string const& input) {
    Clicks clicks(observer);
    std::future<int> const sent = std::async(std::launch::async, [&] { return server.run(input); });
    return clicks.next();
}

// The press is judged where it happened, however quickly the pointer moves
// on: xdotool sends the move after a press at once, as a flick by hand
// does, within the time between two readings. Repeated, as a reading that
// pairs the press with a later position lands right most of the time.
TEST(X11PointerObserver, GivesThePositionOfThePressNotOfTheReading) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    // The primary monitor's origin is subtracted from presses too.
    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+100+50 none"), 0);
    X11PointerObserver observer;

    struct Case {
        char const* name;
        char const* input;
        Press press; // on the primary monitor
        int times;
    };
    Case const cases[] = {
        {"a press outside, then a move onto the target",
         "xdotool mousemove 150 950 mousedown 1 mousemove 480 300 mouseup 1",
         {50, 900},
         12},
        {"a press on the target, then a move away",
         "xdotool mousemove 480 300 mousedown 1 mousemove 150 950 mouseup 1",
         {380, 250},
         12},
        {"a quick click", "xdotool mousemove 700 200 click 1", {600, 150}, 20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        int right = 0;
        for (int i = 0; i < c.times; ++i) {
            if (next_click(observer, **server, c.input) == c.press)
                ++right;
        }
        EXPECT_EQ(right, c.times);
    }
}

// A window of the test's own, mapped at once (there is no window manager).
Window mapped_window(::Display* display, int x, int y, unsigned width, unsigned height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window const window = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// Clicks on the helper's tray icon, and those its open menu took, are not
// told: each case makes one, then a click elsewhere, which is the first told.
TEST(X11PointerObserver, TellsNoPressOnTheHelpersTray) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<x11::DisplayConnection> const display = x11::open_display();
    ASSERT_TRUE(display) << display.error();
    auto const tray = std::make_shared<x11::HelperTray>();
    tray->set_icon(mapped_window(display->get(), 1800, 0, 40, 30));
    X11PointerObserver observer(tray);

    struct Case {
        char const* name;
        bool menu_open; // while the input is made
        char const* input;
        char const* then; // after the menu has closed, before the click elsewhere
    };
    Case const cases[] = {
        {"a click on the icon", false, "xdotool mousemove 1820 15 click 1", "true"},
        {"a press on the icon, released elsewhere", false,
         "xdotool mousemove 1820 15 mousedown 1 mousemove 700 200 mouseup 1", "true"},
        {"a click the open menu took", true, "xdotool mousemove 300 600 click 1", "true"},
        {"a press the open menu took, released once it closed", true, "xdotool mousemove 300 600 mousedown 1",
         "xdotool mouseup 1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Clicks clicks(observer);
        if (c.menu_open)
            tray->menu_opened(x11::test_fixtures::server_time(display->get()));
        ASSERT_EQ((*server)->run(c.input), 0);
        if (c.menu_open)
            tray->menu_closed(x11::test_fixtures::server_time(display->get()));
        ASSERT_EQ((*server)->run(c.then), 0);
        ASSERT_EQ((*server)->run("xdotool mousemove 500 400 click 1"), 0);
        EXPECT_EQ(clicks.next(), (Press{500, 400}));
    }

    Clicks clicks(observer);
    ASSERT_EQ((*server)->run("xdotool mousemove 1790 15 click 1"), 0);
    EXPECT_EQ(clicks.next(), (Press{1790, 15})) << "a click beside the icon";
}

TEST(X11PointerObserver, GivesPrimaryDisplayPixelsAndOnlyTheLeftButton) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    X11PointerObserver observer;

    ASSERT_EQ((*server)->run("xdotool mousemove 1100 350"), 0);
    PointerSample sample = sample_at(observer, 100, 50);
    EXPECT_EQ(sample.x, 100);
    EXPECT_EQ(sample.y, 50);
    EXPECT_FALSE(sample.pressed);

    ASSERT_EQ((*server)->run("xdotool mousedown 1"), 0);
    sample = sample_once(observer, [](PointerSample const& s) { return s.pressed; });
    EXPECT_TRUE(sample.pressed);
    EXPECT_EQ(sample.x, 100);

    // Held while moving, even off the primary display.
    ASSERT_EQ((*server)->run("xdotool mousemove 400 320"), 0);
    sample = sample_at(observer, -600, 20);
    EXPECT_EQ(sample.x, -600);
    EXPECT_TRUE(sample.pressed);

    ASSERT_EQ((*server)->run("xdotool mouseup 1"), 0);
    sample = sample_once(observer, [](PointerSample const& s) { return !s.pressed; });
    EXPECT_FALSE(sample.pressed);

    // The right button is seen to be down once the move after it arrives.
    ASSERT_EQ((*server)->run("xdotool mousedown 3 mousemove 1300 450"), 0);
    sample = sample_at(observer, 300, 150);
    EXPECT_EQ(sample.y, 150);
    EXPECT_FALSE(sample.pressed);
    ASSERT_EQ((*server)->run("xdotool mouseup 3"), 0);
}

// A click that ends before the next reading: xdotool has pressed and
// released by the time it returns (it waits for the server as it closes).
// By the end of the first reading after it, the server has sent the
// observer everything about the click, so the press is told at one of the
// next two readings, and the release at the reading after that.
TEST(X11PointerObserver, TellsAPressThatEndedBetweenTwoReadingsOnceThenTheRelease) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<x11::DisplayConnection> const display = x11::open_display();
    ASSERT_TRUE(display) << display.error();
    X11PointerObserver observer;
    ASSERT_TRUE(observer.pointer());

    struct Case {
        char const* name;
        std::array<unsigned char, 3> buttons; // the logical button of physical buttons 1, 2 and 3
        char const* input;
        bool left;
    };
    Case const cases[] = {
        {"a left click with no pause", {1, 2, 3}, "xdotool click 1", true},
        {"a press and a release sent together", {1, 2, 3}, "xdotool mousedown 1 mouseup 1", true},
        {"two left clicks: one press", {1, 2, 3}, "xdotool click --repeat 2 --delay 1 1", true},
        {"a right click", {1, 2, 3}, "xdotool click 3", false},
        {"a turn of the wheel", {1, 2, 3}, "xdotool click 4", false},
        {"the left-handed right click: the left button", {3, 2, 1}, "xdotool click 3", true},
        {"the left-handed left click: the right button", {3, 2, 1}, "xdotool click 1", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<unsigned char, 256> map{};
        int const count = XGetPointerMapping(display->get(), map.data(), static_cast<int>(map.size()));
        std::ranges::copy(c.buttons, map.begin());
        ASSERT_EQ(XSetPointerMapping(display->get(), map.data(), count), MappingSuccess);
        XSync(display->get(), False);
        ASSERT_EQ((*server)->run(c.input), 0);
        std::vector<bool> const pressed = presses_in_readings(observer, 3);
        EXPECT_EQ(std::ranges::count(pressed, true), c.left ? 1 : 0);
        EXPECT_FALSE(pressed.back());
    }
}

TEST(X11PointerObserver, CountsFromThePrimaryMonitorAsItIsAtEachReading) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    X11PointerObserver observer;
    ASSERT_EQ((*server)->run("xdotool mousemove 1100 350"), 0);
    EXPECT_EQ(sample_at(observer, 1100, 350).x, 1100) << "no monitor is primary: the whole screen";

    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    EXPECT_EQ(sample_at(observer, 100, 50).x, 100);
    // Left of and above the screen's origin: its part on the screen starts at (0, 0).
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(-960, -540, 1920, 1080));
    EXPECT_EQ(sample_at(observer, 1100, 350).x, 1100);
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(1000, 600, 1920, 1080));
    EXPECT_EQ(sample_at(observer, 100, -250).x, 100);
}

// Once the overlay has said where it shows its steps, clicks count from
// there, wherever the primary monitor moves meanwhile.
TEST(X11PointerObserver, CountsFromTheStepAreaOnceTheOverlaySetsOne) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    auto const step_area = std::make_shared<x11::StepArea>();
    X11PointerObserver observer(nullptr, step_area);
    ASSERT_EQ((*server)->run("xdotool mousemove 1100 350"), 0);
    EXPECT_EQ(sample_at(observer, 1100, 350).x, 1100) << "none set yet: the primary area";

    step_area->set({.x = 1000, .y = 300, .width = 800, .height = 600});
    EXPECT_EQ(sample_at(observer, 100, 50).x, 100);
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(0, 0, 1920, 1080));
    ASSERT_EQ((*server)->run("xdotool mousemove 1150 380"), 0);
    EXPECT_EQ(sample_at(observer, 150, 80).x, 150) << "the primary monitor moved, the step area did not";
}

TEST(X11PointerObserver, ReadsAgainOnANewConnectionOnceTheServerHasGone) {
    auto first = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(first) << first.error();
    X11PointerObserver observer;
    ASSERT_TRUE(observer.pointer());
    (*first)->stop_server(SIGKILL);
    session::RequirementResult<PointerSample> const lost = observer.pointer();
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().message, "the pointer cannot be read: the connection to the X server was lost");

    first->reset();
    auto second = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(second) << second.error();
    ASSERT_EQ((*second)->run("xdotool mousemove 30 40"), 0);
    EXPECT_EQ(sample_at(observer, 30, 40).y, 40);
}

TEST(X11PointerObserver, WithoutADisplayNamesTheReasonAtEveryReading) {
    char const* saved = std::getenv("DISPLAY");
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    X11PointerObserver observer;
    session::RequirementResult<PointerSample> const first = observer.pointer();
    session::RequirementResult<PointerSample> const second = observer.pointer();
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message, "the pointer cannot be read: no X display is set (DISPLAY is empty)");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), first.error());
}

} // namespace
} // namespace mirtel::x11_pointer_observer
