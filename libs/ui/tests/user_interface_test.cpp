#include "mirtel/ui/user_interface.h"

#include <gtest/gtest.h>

#include "gl_driver.h"
#include "mirtel/ui/gpu.h"
#include "mirtel/ui/tray_menu_view.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <sys/wait.h>

namespace mirtel::ui {
namespace {

using session::UserInterfaceExit;

// A system tray at the bottom of the screen, while it lives.
class TrayProcess {
public:
    TrayProcess()
        : pid_(support::test_fixtures::start_process({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                                      "request", "--height", "32", "--transparent", "false"},
                                                     support::test_fixtures::environment_with({}))
                   .value_or(-1)) {}
    ~TrayProcess() { support::test_fixtures::end_process(pid_); }
    TrayProcess(TrayProcess const&) = delete;
    TrayProcess& operator=(TrayProcess const&) = delete;

private:
    pid_t pid_;
};

// Where the tray icon is on the screen: its window is named after the tooltip.
std::optional<std::pair<int, int>> icon_centre() {
    std::optional<x11::test_fixtures::WindowGeometry> const icon = x11::test_fixtures::visible_window("^Help$");
    if (!icon)
        return std::nullopt;
    return std::pair{icon->x + icon->width / 2, icon->y + icon->height / 2};
}

void click(x11::test_fixtures::PrivateXServer const& server, int x, int y) {
    server.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.1 mouseup 1");
}

// Runs the user interface on this (the main) thread while another thread
// opens the tray menu and chooses the item at `row_centre` points below the
// menu's top.
struct MenuRun {
    support::Result<UserInterfaceExit> result = std::unexpected(std::string("did not run"));
    std::vector<session::Command> commands;
};

MenuRun choose_from_menu(x11::test_fixtures::PrivateXServer const& server, float row_centre,
                         std::string const& screenshot) {
    session::PublishedState published(session::State{.phase = session::phase::Idle{}});
    auto [sender, receiver] = session::make_command_channel();
    std::atomic<bool> returned = false;
    std::thread user([&] {
        // Generous: the limit only ends a broken run, and a busy machine is slow.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The menu is a helper window named after the product, shown only
        // while it is open. A click on an icon that the tray is still laying
        // out is lost: click again when the menu has not come. A second
        // click on the icon closes the menu, so each try gives a busy
        // machine twice as long to open it as the one before.
        std::optional<x11::test_fixtures::WindowGeometry> menu;
        auto const menu_open = [&] { return (menu = x11::test_fixtures::visible_window("^Mirtel$")).has_value(); };
        std::chrono::milliseconds patience(1000);
        while (!returned && !menu && std::chrono::steady_clock::now() < deadline) {
            if (std::optional<std::pair<int, int>> const icon = icon_centre()) {
                click(server, icon->first, icon->second);
                support::test_fixtures::eventually(menu_open, patience);
                patience *= 2;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (menu) {
            if (!screenshot.empty())
                server.run("import -window root " + screenshot);
            click(server, menu->x + menu->width / 2, static_cast<int>(menu->y + row_centre));
        }
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned) {
            std::fprintf(stderr, "the user interface did not end\n");
            std::_Exit(1);
        }
    });
    MenuRun run;
    run.result =
        run_user_interface(published, sender, configuration::default_shortcut, false, configuration::Language::English);
    returned = true;
    user.join();
    while (auto command = receiver.try_receive())
        run.commands.push_back(*command);
    return run;
}

float row_centre(int item) {
    // Rows: ask for help, separator, settings, quit.
    float const heights[] = {tray_menu_item_height, tray_menu_separator_height, tray_menu_item_height,
                             tray_menu_item_height};
    float top = tray_menu_padding;
    for (int row = 0; row < item; ++row)
        top += heights[row];
    return top + heights[item] / 2;
}

TEST(UserInterface, TheTrayMenusQuitAndSettingsEndItAfterSendingCancel) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    {
        auto const gpu = Gpu::create();
        ASSERT_TRUE(gpu) << gpu.error();
        test_support::keep_gl_driver_loaded();
    }

    struct Case {
        int item;
        UserInterfaceExit exit;
    };
    for (Case const c : {Case{3, UserInterfaceExit::Quit}, Case{2, UserInterfaceExit::OpenSettings}}) {
        std::string const screenshot = c.item == 3 ? std::string(testing::TempDir()) + "tray-menu.png" : std::string();
        MenuRun const run = choose_from_menu(**server, row_centre(c.item), screenshot);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(*run.result, c.exit);
        ASSERT_FALSE(run.commands.empty());
        EXPECT_EQ(run.commands.back(), session::Command(session::command::Cancel{}));
    }
}

TEST(UserInterface, RefusesToRunOffTheMainThread) {
    support::Result<UserInterfaceExit> result = UserInterfaceExit::Quit;
    std::thread other([&] {
        auto [sender, receiver] = session::make_command_channel();
        result = run_user_interface(session::PublishedState(session::State{}), sender, configuration::default_shortcut,
                                    false, configuration::Language::English);
    });
    other.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the user interface must run on the main thread");
}

} // namespace
} // namespace mirtel::ui
