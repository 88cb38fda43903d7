// Every mode that opens the display, as the executable, when the display
// goes: one line, "mirtel: the display went away", and status 1, never
// Xlib's words or a crash, wherever the mode was.

#include <gtest/gtest.h>

#include "holding_display.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include "mirtel/x11/instance_claim.h"

#include <X11/Xproto.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::app {
namespace {

using namespace std::chrono_literals;
using support::test_fixtures::contents_of;
using x11::test_fixtures::HeldRequest;
using x11::test_fixtures::HoldingDisplay;
using x11::test_fixtures::PrivateXServer;

constexpr char const* gone_line = "mirtel: the display went away\n";

bool eventually(std::function<bool()> const& condition) {
    return support::test_fixtures::eventually(condition, 30s);
}

// How a run of mirtel ended.
struct Ending {
    bool exited = false;
    int status = -1;
    int signal = 0;
};

Ending wait_for_end(pid_t pid) {
    int status = 0;
    Ending ending;
    if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return ending;
    }
    ending.exited = WIFEXITED(status);
    ending.status = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

// One of the modes that open the display, and how a test knows that it has
// started: its windows made (the helper says then that there is no tray,
// as the test's X server has none).
struct Mode {
    char const* name;
    char const* test_name;
    std::vector<std::string> arguments;
    std::function<bool(std::string const& log)> started;
};

class DisplayGoes : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start();
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
    }

    // Starts mirtel with `arguments` on `display`, its standard error in the
    // log. In a sanitizer build, the executable unloads Mesa's driver as it
    // ends, which LeakSanitizer cannot tell from a leak; the libraries' own
    // tests check for leaks.
    pid_t start(std::vector<std::string> arguments, std::string const& display) {
        std::vector<std::string> command{MIRTEL_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return support::test_fixtures::start_process(std::move(command),
                                                     support::test_fixtures::environment_with({
                                                         "DISPLAY=" + display,
                                                         "HOME=" + home_.path().string(),
                                                         "LANGUAGE=en",
                                                         // Nothing answers there: the account stays unknown.
                                                         "MIRTEL_API_BASE_URL=http://127.0.0.1:9",
                                                         "MIRTEL_AUTH_BASE_URL=http://127.0.0.1:9",
                                                         "LSAN_OPTIONS=detect_leaks=0",
                                                     }),
                                                     log_.string())
            .value_or(-1);
    }

    std::string log() const { return contents_of(log_); }

    // Runs the mode on a display that holds `held`, cuts the connections
    // once the request is held (or the mode has started without sending
    // it), and gives how the run ended; sets `reached` to whether the
    // request came, and `said` to what the mode wrote after it.
    Ending cut_at(Mode const& mode, HeldRequest held, bool& reached, std::string& said) {
        std::filesystem::remove(log_);
        auto holding = HoldingDisplay::start(server_->display_name(), std::move(held));
        if (!holding) {
            ADD_FAILURE() << holding.error();
            return {};
        }
        pid_t const mirtel = start(mode.arguments, (*holding)->display_name());
        if (mirtel <= 0) {
            ADD_FAILURE() << "mirtel did not start";
            return {};
        }
        EXPECT_TRUE(eventually([&] { return (*holding)->holding() || mode.started(log()); })) << log();
        reached = (*holding)->holding();
        std::size_t const before = log().size();
        (*holding)->cut();
        Ending const ending = wait_for_end(mirtel);
        said = log().substr(before);
        return ending;
    }

    support::test_fixtures::TemporaryDirectory home_{"mirtel-display-goes"};
    std::filesystem::path log_ = home_.path() / "mirtel.log";
    std::unique_ptr<PrivateXServer> server_;
};

std::vector<Mode> modes() {
    return {
        {"the demonstration",
         "Demonstration",
         {"--demo"},
         [](std::string const& log) { return log.find("there is no system tray") != std::string::npos; }},
        {"the settings window",
         "SettingsWindow",
         {"--settings"},
         [](std::string const&) { return x11::test_fixtures::visible_window("^Mirtel settings$").has_value(); }},
    };
}

void expect_one_line(Ending const& ending, std::string const& said) {
    EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(said, gone_line);
}

// The server ends under a mode that runs (it crashed, or the user logged
// out).
TEST_F(DisplayGoes, TheSettingsWindowEndsWithOneLine) {
    Mode const settings = modes()[1];
    for (int const signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "ended as at logout");
        auto server = PrivateXServer::start();
        ASSERT_TRUE(server) << server.error();
        std::filesystem::remove(log_);
        pid_t const mirtel = start(settings.arguments, (*server)->display_name());
        ASSERT_GT(mirtel, 0);
        ASSERT_TRUE(eventually([&] { return settings.started(log()); })) << log();
        (*server)->stop_server(signal);
        Ending const ending = wait_for_end(mirtel);
        expect_one_line(ending, log());
    }
}

// How many requests the claim to be the one helper sends, counted by a
// display in front of `server` that holds none of them.
int requests_of_a_claim(std::string const& server) {
    auto counting = HoldingDisplay::start(server, {.major_opcodes = {}, .nth = std::numeric_limits<int>::max()});
    if (!counting)
        return 0;
    char const* const saved = std::getenv("DISPLAY");
    std::string const previous = saved != nullptr ? saved : "";
    setenv("DISPLAY", (*counting)->display_name().c_str(), 1);
    support::Result<x11::ClaimOutcome> const claim = x11::claim_instance("_MIRTEL_HELPER");
    setenv("DISPLAY", previous.c_str(), 1);
    return claim ? (*counting)->counted() : 0;
}

// The claim to be the one helper is the first thing a demonstration (or a
// helper) does on the display: cut in any of its requests, or in the first
// one after them, the start ends with one line instead of running on
// without a display.
TEST_F(DisplayGoes, TheDemonstrationEndsWithOneLineWhereverItsClaimIsCut) {
    int const claim_requests = requests_of_a_claim(server_->display_name());
    ASSERT_GT(claim_requests, 0);
    for (int nth = 1; nth <= claim_requests + 1; ++nth) {
        SCOPED_TRACE("request " + std::to_string(nth) + " of " + std::to_string(claim_requests));
        bool reached = false;
        std::string said;
        Ending const ending = cut_at(modes()[0], {.major_opcodes = {}, .nth = nth}, reached, said);
        EXPECT_TRUE(reached);
        expect_one_line(ending, said);
    }
}

// The connection cut in the middle of a request, as a server that goes does:
// the first request a mode makes (the demonstration reads the monitors
// first, the settings window lets GLFW open its display) and every request
// of OpenGL's while the windows are set up: GLX's own, and the extension
// queries Mesa makes through XCB (MIT-SHM's reply is read unlooked at in
// Mesa 22.3's software path, which would crash).
class DisplayGoesWhileStarting : public DisplayGoes, public testing::WithParamInterface<std::size_t> {};

TEST_P(DisplayGoesWhileStarting, TheModeEndsWithOneLineWhereverItsStartIsCut) {
    Mode const mode = modes()[GetParam()];
    support::Result<int> const glx = x11::test_fixtures::extension_opcode(server_->display_name(), "GLX");
    ASSERT_TRUE(glx) << glx.error();
    std::set<int> const opengl_requests{*glx, X_QueryExtension};
    bool reached = false;
    std::string said;
    {
        SCOPED_TRACE("its first request");
        Ending const ending = cut_at(mode, {.major_opcodes = {}, .nth = 1}, reached, said);
        EXPECT_TRUE(reached);
        expect_one_line(ending, said);
    }
    for (int nth = 1; reached; ++nth) {
        SCOPED_TRACE("OpenGL's request " + std::to_string(nth));
        Ending const ending = cut_at(mode, {.major_opcodes = opengl_requests, .nth = nth}, reached, said);
        if (reached)
            expect_one_line(ending, said);
        ASSERT_LT(nth, 200) << "OpenGL's requests do not end";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DisplayGoesWhileStarting, testing::Range<std::size_t>(0, modes().size()),
                         [](testing::TestParamInfo<std::size_t> const& parameter) {
                             return std::string(modes()[parameter.param].test_name);
                         });

} // namespace
} // namespace mirtel::app
