#include "mirtel/ui/user_interface.h"

#include <gtest/gtest.h>

#include "mirtel/ui/tray_menu_view.h"
#include "private_x_server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace mirtel::ui {
namespace {

using session::UserInterfaceExit;

// The output of a shell command line.
std::string output_of(std::string const& command_line) {
    std::string output;
    if (FILE* pipe = popen(command_line.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

class TrayProcess {
public:
    TrayProcess() {
        char const* arguments[] = {"trayer",  "--edge",   "bottom", "--align",       "right", "--widthtype",
                                   "request", "--height", "32",     "--transparent", "false", nullptr};
        posix_spawnp(&pid_, "trayer", nullptr, nullptr, const_cast<char* const*>(arguments), environ);
    }
    ~TrayProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Where the tray icon is on the screen: its window is named after the tooltip.
std::optional<std::pair<int, int>> icon_centre(x11::test_fixtures::PrivateXServer const& server) {
    std::string const geometry =
        output_of("DISPLAY=" + server.display_name() +
                  " xdotool search --onlyvisible --name '^Help$' getwindowgeometry --shell 2>/dev/null");
    std::istringstream lines(geometry);
    int x = -1, y = -1, width = 0, height = 0;
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    }
    if (x < 0 || width == 0)
        return std::nullopt;
    return std::pair{x + width / 2, y + height / 2};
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
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::optional<std::pair<int, int>> icon;
        while (!(icon = icon_centre(server)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (icon) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the tray settles around the icon
            icon = icon_centre(server);
            click(server, icon->first, icon->second);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!screenshot.empty())
                server.run("import -window root " + screenshot);
            // The menu opens above an icon at the bottom, centred on it.
            Vec2 const size = tray_menu_size(tray_menu("", "", "", {}));
            click(server, icon->first, static_cast<int>(icon->second - size.y + row_centre));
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
