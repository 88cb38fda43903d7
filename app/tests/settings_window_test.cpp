// The settings window under a private X server, driven with xdotool as a
// user would; its pictures are kept for a person to look at.

#include <gtest/gtest.h>

#include "private_x_server.h"
#include "signed_in_cloud.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace mirtel::app {
namespace {

namespace fs = std::filesystem;
using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::contents_of;
using cloud_client::test_support::mode_of;
using cloud_client::test_support::write_file;
using x11::test_fixtures::PrivateXServer;

// Where the sidebar rows and the Save button are, in window pixels (the
// window sits at the screen's top-left corner: there is no window manager).
constexpr int sidebar_x = 100;
constexpr int account_row_y = 113;
constexpr int preferences_row_y = 153;
constexpr int computer_notes_row_y = 193;
constexpr int save_x = 275;
constexpr int save_y = 608;

// Waits, polling, for `condition`; false if it has not held within a limit
// far beyond what it needs (the limit only ends a broken run).
template <class Condition>
bool eventually(Condition condition) {
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The settings window in a process of its own over a signed-in fake cloud.
class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        auto started = PrivateXServer::start({.width = 880, .height = 640, .compositing = false});
        if (!started)
            GTEST_SKIP() << "no X server for the window: " << started.error();
        x_server = std::move(*started);
        cloud.api = [this](RecordedRequest const& request) {
            if (request.path() == "/api/v1/account")
                return ScriptedAnswer{200, {}, R"({"email": ")" + email + R"("})"};
            return ScriptedAnswer{404, {}, ""};
        };
    }

    void TearDown() override {
        if (window > 0) {
            kill(window, SIGTERM);
            waitpid(window, nullptr, 0);
        }
    }

    void open_window() {
        std::vector<std::string> variables = {
            "HOME=" + cloud.home.path().string(),
            "LANGUAGE=en",
            "MIRTEL_API_BASE_URL=" + cloud.service.base_url() + "/api",
            "MIRTEL_AUTH_BASE_URL=" + cloud.service.base_url() + "/auth",
        };
        for (char** entry = environ; *entry; ++entry) {
            std::string_view const variable = *entry;
            if (!variable.starts_with("HOME=") && !variable.starts_with("LANGUAGE=") &&
                !variable.starts_with("MIRTEL_"))
                variables.emplace_back(variable);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        char const* tool = MIRTEL_SETTINGS_WINDOW_TOOL;
        char* const arguments[] = {const_cast<char*>(tool), nullptr};
        ASSERT_EQ(posix_spawn(&window, tool, nullptr, nullptr, arguments, environment.data()), 0);
    }

    // True once a window titled exactly `title` is on the screen.
    bool shows_title(std::string const& title) {
        return eventually([&] { return x_server->run("xdotool search --name '^" + title + "$' >/dev/null") == 0; });
    }

    void click(int x, int y) {
        // A press and a release too close together fall into one frame.
        x_server->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                      " mousedown 1 && sleep 0.1 && xdotool mouseup 1 && xdotool mousemove 870 630");
    }

    void screenshot(std::string const& name) {
        fs::create_directories(MIRTEL_SCREENSHOT_DIR);
        // Time for the frames the last input asked for.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::string const path = std::string(MIRTEL_SCREENSHOT_DIR) + "/" + name + ".png";
        EXPECT_EQ(x_server->run("import -window root " + path), 0) << path;
    }

    fs::path configuration_file() const { return cloud.home.path() / ".config/mirtel/config.toml"; }

    std::unique_ptr<PrivateXServer> x_server;
    std::string email = "ada@example.com";
    cloud_client::test_support::SignedInCloud cloud;
    pid_t window = 0;
};

TEST_F(SettingsWindowTest, OpensWithTheTitleOfTheChosenLanguageAndItsApplicationId) {
    write_file(configuration_file(), "language = \"lt\"\n");
    open_window();
    ASSERT_TRUE(shows_title("Mirtel nustatymai"));
    EXPECT_EQ(x_server->run("xprop -id $(xdotool search --name '^Mirtel nustatymai$') WM_CLASS | "
                            "grep -q '\"mirtel-settings\", \"mirtel-settings\"'"),
              0);
}

TEST_F(SettingsWindowTest, ShowsEveryPageInEveryLanguage) {
    struct Language {
        char const* code;
        char const* title;
    };
    Language const languages[] = {
        {"it", "Impostazioni di Mirtel"}, {"en", "Mirtel settings"}, {"lt", "Mirtel nustatymai"}};
    for (Language const& language : languages) {
        SCOPED_TRACE(language.code);
        write_file(configuration_file(),
                   std::string("language = \"") + language.code + "\"\nshortcut = \"Ctrl+Shift+KeyH\"\n");
        write_file(cloud.home.path() / ".config/mirtel/computer-notes.md",
                   "Printer: the Brother in the hall.\nScanner: Canon LiDE, with its program “ScanGear”.\n");
        open_window();
        ASSERT_TRUE(shows_title(language.title));
        // The account's status comes from the fake cloud in the background.
        ASSERT_TRUE(eventually([&] { return !cloud.api_requests().empty(); }));
        std::string const prefix = std::string("settings-") + language.code;
        screenshot(prefix + "-account");
        click(sidebar_x, preferences_row_y);
        screenshot(prefix + "-preferences");
        click(sidebar_x, computer_notes_row_y);
        screenshot(prefix + "-computer-notes");
        kill(window, SIGTERM);
        waitpid(window, nullptr, 0);
        window = 0;
    }
}

TEST_F(SettingsWindowTest, ShowsTheSignInPageWithoutAnAccount) {
    cloud.sign_out();
    open_window();
    ASSERT_TRUE(shows_title("Mirtel settings"));
    screenshot("settings-en-account-signed-out");
    EXPECT_TRUE(cloud.service.requests().empty());
}

TEST_F(SettingsWindowTest, ClickingSaveWritesTheFiles) {
    open_window();
    ASSERT_TRUE(shows_title("Mirtel settings"));
    click(sidebar_x, preferences_row_y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(save_x, save_y);
    fs::path const notes = cloud.home.path() / ".config/mirtel/computer-notes.md";
    ASSERT_TRUE(eventually([&] { return fs::exists(configuration_file()) && fs::exists(notes); }));
    EXPECT_EQ(contents_of(configuration_file()), "");
    EXPECT_EQ(mode_of(configuration_file()), 0600u);
    screenshot("settings-en-saved");
}

} // namespace
} // namespace mirtel::app
