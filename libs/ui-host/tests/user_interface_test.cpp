// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "mirtel/ui_host/user_interface.h"

#include "gl_driver.h"
#include "glx_context.h"
#include "mirtel/ui/tray_menu_view.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <sys/wait.h>

namespace mirtel::ui_host {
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

void click(x11::test_fixtures::PrivateXServer const& server, int x, int y) {
    server.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.1 mouseup 1");
}

using x11::test_fixtures::visible_window;
using x11::test_fixtures::WindowGeometry;
using Clock = std::chrono::steady_clock;

bool same_place(WindowGeometry const& a, WindowGeometry const& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The window, once it has stayed in one place for a while: the tray lays
// itself out again around a new icon.
std::optional<WindowGeometry> settled_window(std::string const& pattern, Clock::time_point deadline) {
    std::optional<WindowGeometry> last;
    int unchanged = 0;
    while (Clock::now() < deadline) {
        std::optional<WindowGeometry> const now = visible_window(pattern);
        unchanged = now && last && same_place(*now, *last) ? unchanged + 1 : 0;
        last = now;
        if (unchanged >= 6)
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// The menu, after clicks on the icon until it opens: a click that came
// before the icon took clicks opens nothing.
std::optional<WindowGeometry> open_menu(x11::test_fixtures::PrivateXServer const& server, WindowGeometry const& icon,
                                        Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        click(server, icon.x + icon.width / 2, icon.y + icon.height / 2);
        auto const patience = std::min(deadline, Clock::now() + std::chrono::seconds(5));
        while (Clock::now() < patience) {
            if (std::optional<WindowGeometry> const menu = visible_window("^Mirtel$"))
                return menu;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return std::nullopt;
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
        auto const deadline = Clock::now() + std::chrono::seconds(60);
        std::optional<WindowGeometry> const icon = settled_window("^Help$", deadline);
        std::optional<WindowGeometry> const menu = icon ? open_menu(server, *icon, deadline) : std::nullopt;
        if (menu) {
            if (!screenshot.empty())
                server.run("import -window root " + screenshot);
            click(server, menu->x + menu->width / 2, menu->y + static_cast<int>(row_centre));
        }
        while (!returned && Clock::now() < deadline)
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
    float const heights[] = {ui::tray_menu_item_height, ui::tray_menu_separator_height, ui::tray_menu_item_height,
                             ui::tray_menu_item_height};
    float top = ui::tray_menu_padding;
    for (int row = 0; row < item; ++row)
        top += heights[row];
    return top + heights[item] / 2;
}

TEST(UserInterface, TheTrayMenusQuitAndSettingsEndItAfterSendingCancel) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    {
        auto const host = X11Host::open();
        ASSERT_TRUE(host) << host.error();
        ASSERT_TRUE(GlxVisual::choose(**host));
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
} // namespace mirtel::ui_host
