// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "x11_tray_icon.h"

#include "mirtel/ui/shapes.h"
#include "mirtel/ui/tray_icon_image.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "window_identity.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace mirtel::ui_host {
namespace {

// Runs the main loop's part for the icon until `done` or 30 s.
bool pump_until(::Display* display, X11TrayIcon& icon, std::function<bool(std::optional<TrayClick>)> const& done) {
    // A steady clock keeps the 30 s limit unaffected when the system's wall clock is changed.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks on an empty queue and could outlast the deadline, so it is called only
        // while XPending reports an event. XPending also flushes the requests Xlib has buffered.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The check follows each event, so no click is lost among others. Events still queued
            // when it succeeds stay there for the next pump.
            if (done(icon.handle_event(event)))
                return true;
        }
        // Also checked once a round without a click, so a condition on the icon's state or
        // position can come true when no event arrives.
        if (done(std::nullopt))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A failed start becomes -1, which the caller's test for a positive pid catches.
pid_t start_trayer() {
    return support::test_fixtures::start_process({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                                  "request", "--height", "32", "--transparent", "false", "--tint",
                                                  "0x404040"},
                                                 support::test_fixtures::environment_with({}))
        .value_or(-1);
}

TEST(X11TrayIcon, DocksIntoATrayThatStartsLaterAndReportsClicks) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 800, .height = 600, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    auto host = X11Host::open();
    ASSERT_TRUE(host) << host.error();
    ::Display* display = (*host)->display();

    std::unique_ptr<X11TrayIcon> icon = X11TrayIcon::create(**host, ui::tray_icon_image(), "Help");
    // xprop is a separate X client: the server must have processed the window's creation and
    // properties before it asks for them.
    XSync(display, False);
    EXPECT_FALSE(icon->found_a_tray());
    EXPECT_FALSE(icon->docked());
    // Trays sort and filter their icons by these.
    std::string const properties = test_support::xprop_of(icon->window());
    for (std::string const& line : test_support::identity_lines())
        EXPECT_NE(properties.find(line), std::string::npos) << line << properties;

    // The tray starts only now, with the icon already waiting, so docking depends on the icon
    // noticing a tray that appears later.
    pid_t const trayer = start_trayer();
    ASSERT_GT(trayer, 0);
    bool const docked = pump_until(display, *icon, [&](auto) { return icon->docked(); });
    EXPECT_TRUE(docked) << "the icon docks into the tray that started";

    XWindowAttributes attributes;
    // Being docked does not yet mean being on screen: IsViewable needs the window and all its
    // ancestors mapped.
    bool const viewable = pump_until(display, *icon, [&](auto) {
        return XGetWindowAttributes(display, icon->window(), &attributes) != 0 && attributes.map_state == IsViewable;
    });
    ASSERT_TRUE(viewable);
    // The tray lays itself out again around a new icon: the click waits
    // until the icon stays where it is.
    int x = 0;
    int y = 0;
    // The icon's centre in root window coordinates, the ones xdotool takes. A 32 x 32 icon whose
    // corner is at (760, 0) gives (776, 16). It also refreshes `attributes`, whose width is
    // compared with the reported icon below.
    auto const centre_on_screen = [&] {
        ::Window child;
        int cx = 0;
        int cy = 0;
        XGetWindowAttributes(display, icon->window(), &attributes);
        XTranslateCoordinates(display, icon->window(), DefaultRootWindow(display), attributes.width / 2,
                              attributes.height / 2, &cx, &cy, &child);
        return std::pair{cx, cy};
    };
    int unchanged = 0;
    // The pump checks about every 10 ms, so 30 equal readings in a row are roughly 0.3 s of rest,
    // or less when events add readings. A move sets the count back to 0.
    ASSERT_TRUE(pump_until(display, *icon, [&](auto) {
        std::pair const now = centre_on_screen();
        unchanged = now == std::pair{x, y} ? unchanged + 1 : 0;
        std::tie(x, y) = now;
        return unchanged >= 30;
    }));
    (*server)->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    std::optional<TrayClick> click;
    // The pump returns only whether it succeeded, so the lambda copies the click out.
    pump_until(display, *icon, [&](std::optional<TrayClick> c) {
        if (c)
            click = c;
        return click.has_value();
    });
    ASSERT_TRUE(click) << "a click on the icon is reported";
    EXPECT_EQ(click->x, x);
    EXPECT_TRUE(ui::contains(click->icon, ui::Vec2{static_cast<float>(x), static_cast<float>(y)}));
    EXPECT_EQ(click->icon.width(), static_cast<float>(attributes.width));
    EXPECT_EQ(click->y, y);

    (*server)->run("import -window root " + std::string(::testing::TempDir()) + "tray.png");
    // The tray ends only after the screenshot, which would otherwise miss the docked icon.
    support::test_fixtures::end_process(trayer);
    pump_until(display, *icon, [&](auto) { return !icon->docked(); });
    EXPECT_FALSE(icon->docked()) << "a tray that ends leaves the icon waiting for the next";
}

} // namespace
} // namespace mirtel::ui_host
