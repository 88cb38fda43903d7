#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu.h"

#include <gtest/gtest.h>

#include "mirtel/x11/display.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "x11_tray_icon.h"

#include <chrono>
#include <functional>
#include <thread>

namespace mirtel::ui {
namespace {

using session::Command;
using session::UserInterfaceExit;

TEST(TrayMenu, ListsAskSeparatorSettingsQuitWithTheShortcutOnTheFirst) {
    configuration::Shortcut const shortcut{.modifiers = configuration::modifier_ctrl, .key = 26};
    std::vector<TrayMenuEntry> const expected{
        {"start_session", "Ask for help", shortcut},
        {},
        {"open_settings", "Settings", std::nullopt},
        {"quit", "Quit", std::nullopt},
    };
    EXPECT_EQ(tray_menu("Ask for help", "Settings", "Quit", shortcut), expected);
    EXPECT_TRUE(expected[1].is_separator());
}

TEST(TrayMenuHandler, SendsTheCommandOrTheExitAndWakesForExits) {
    struct Case {
        std::string_view identifier;
        std::optional<Command> command;
        std::optional<UserInterfaceExit> exit;
    };
    Case const cases[] = {
        {"start_session", session::command::Start{}, std::nullopt},
        {"open_settings", std::nullopt, UserInterfaceExit::OpenSettings},
        {"quit", std::nullopt, UserInterfaceExit::Quit},
        {"Quit", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (Case const& c : cases) {
        auto [commands, command_receiver] = session::make_command_channel();
        auto [exits, exit_receiver] = support::make_channel<UserInterfaceExit>();
        int wakes = 0;
        TrayMenuHandler const handler(commands, exits, [&] { ++wakes; });
        handler.handle(c.identifier);
        auto const command = command_receiver.try_receive();
        auto const exit = exit_receiver.try_receive();
        EXPECT_EQ(command ? std::optional(*command) : std::nullopt, c.command) << c.identifier;
        EXPECT_EQ(exit ? std::optional(*exit) : std::nullopt, c.exit) << c.identifier;
        EXPECT_EQ(wakes, c.exit ? 1 : 0) << c.identifier;
    }
}

TEST(TrayIconImage, IsABubbleShapedByItsAlpha) {
    RgbaImage const image = tray_icon_image();
    ASSERT_EQ(image.width, 51);
    ASSERT_EQ(image.height, 36);
    auto const alpha = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * 51 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(50, 35), 0);
    EXPECT_EQ(alpha(40, 20), 255);
    EXPECT_EQ(alpha(9, 32), 255) << "the tail";
    RgbaImage const fitted = fit_image(image, 24, 24);
    EXPECT_EQ(fitted.width, 24);
    EXPECT_EQ(fitted.pixels[3], 0) << "the band above a wide image stays clear";
}

// Runs the main loop's part for the icon until `done` or 30 s.
bool pump_until(::Display* display, X11TrayIcon& icon, std::function<bool(std::optional<TrayClick>)> const& done) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (done(icon.handle_event(event)))
                return true;
        }
        if (done(std::nullopt))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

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
    auto connection = x11::open_display();
    ASSERT_TRUE(connection) << connection.error();
    ::Display* display = connection->get();

    testing::internal::CaptureStderr();
    std::unique_ptr<X11TrayIcon> icon = X11TrayIcon::create(display, tray_icon_image(), "Help");
    XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mirtel: the tray icon: there is no system tray on this display; the icon appears when one starts\n");
    EXPECT_FALSE(icon->docked());

    pid_t const trayer = start_trayer();
    ASSERT_GT(trayer, 0);
    bool const docked = pump_until(display, *icon, [&](auto) { return icon->docked(); });
    EXPECT_TRUE(docked) << "the icon docks into the tray that started";

    XWindowAttributes attributes;
    bool const viewable = pump_until(display, *icon, [&](auto) {
        return XGetWindowAttributes(display, icon->window(), &attributes) != 0 && attributes.map_state == IsViewable;
    });
    ASSERT_TRUE(viewable);
    // The tray lays itself out again around a new icon: let it settle.
    auto const settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    pump_until(display, *icon, [&](auto) { return std::chrono::steady_clock::now() > settled; });
    int x = 0;
    int y = 0;
    ::Window child;
    XTranslateCoordinates(display, icon->window(), DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    (*server)->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    std::optional<TrayClick> click;
    pump_until(display, *icon, [&](std::optional<TrayClick> c) {
        if (c)
            click = c;
        return click.has_value();
    });
    ASSERT_TRUE(click) << "a click on the icon is reported";
    EXPECT_EQ(click->x, x);
    EXPECT_EQ(click->y, y);

    (*server)->run("import -window root " + std::string(::testing::TempDir()) + "tray.png");
    support::test_fixtures::end_process(trayer);
    pump_until(display, *icon, [&](auto) { return !icon->docked(); });
    EXPECT_FALSE(icon->docked()) << "a tray that ends leaves the icon waiting for the next";
}

} // namespace
} // namespace mirtel::ui
