// mirtel --demo as a user meets it: on an X server of the test's own with a
// compositing manager and a tray, driven with xdotool.

#include <gtest/gtest.h>

#include "private_x_server.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include "mirtel/x11/connection_loss.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::app {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

using support::test_fixtures::contents_of;
using support::test_fixtures::environment_with;
using support::test_fixtures::output_of;
using x11::test_fixtures::resting_input_area;
using x11::test_fixtures::visible_window;
using x11::test_fixtures::WindowGeometry;

// In a sanitizer build, the executable unloads Mesa's driver as it ends, so
// LeakSanitizer could no longer tell the driver's once-per-process memory
// from anything else; the libraries' own tests check for leaks.
constexpr char const* leak_checks_off = "LSAN_OPTIONS=detect_leaks=0";

// How long a user would wait for the helper before giving up.
bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit = 20s) {
    return support::test_fixtures::eventually(condition, limit);
}

pid_t start(std::vector<std::string> arguments, std::string const& output = "/dev/null") {
    // Without HOME: the demonstration needs none, and the settings process it
    // starts fails at once without one.
    return support::test_fixtures::start_process(std::move(arguments), environment_with({"HOME", leak_checks_off}),
                                                 output)
        .value_or(-1);
}

std::string overlay_window_id() {
    return output_of("xdotool search --name '^Mirtel \\(guida\\)$' 2>/dev/null");
}

// The sockets and pipes a process has open, by inode (an eventfd has no
// name of its own to tell it apart).
std::set<std::string> open_channels(pid_t pid) {
    std::set<std::string> channels;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::string const target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:") || target.starts_with("pipe:"))
            channels.insert(target);
    }
    return channels;
}

// The composited screen's colour at a point.
std::array<int, 3> screen_colour(int x, int y) {
    ::Display* display = XOpenDisplay(nullptr);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long const pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XCloseDisplay(display);
    return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
            static_cast<int>(pixel & 0xff)};
}

// Waits until the helper has faded in beside the demonstration's first
// target: the target (a mid-grey window) stays clear and the rest is dimmed.
testing::AssertionResult target_clear_and_rest_dimmed() {
    std::array<int, 3> target;
    std::array<int, 3> elsewhere;
    if (eventually([&] {
            target = screen_colour(134, 389);
            elsewhere = screen_colour(1000, 900);
            return target == std::array<int, 3>{128, 128, 128} && elsewhere[0] < 100;
        }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "target " << target[0] << "," << target[1] << "," << target[2]
                                       << "; elsewhere " << elsewhere[0];
}

// How many pixels of the box (x, y, width, height) on the screen are within
// 3 of `colour` in each channel.
int pixels_near(int x, int y, int width, int height, std::array<int, 3> colour) {
    ::Display* display = XOpenDisplay(nullptr);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    int count = 0;
    for (int row = 0; image != nullptr && row < height; ++row)
        for (int column = 0; column < width; ++column) {
            unsigned long const pixel = XGetPixel(image, column, row);
            int const channels[] = {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                                    static_cast<int>(pixel & 0xff)};
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(channels[c] - colour[c]) <= 3;
            count += near ? 1 : 0;
        }
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(display);
    return count;
}

constexpr std::array<int, 3> panel_colour{0x14, 0x16, 0x1A};
constexpr std::array<int, 3> amber{0xFF, 0xD6, 0x0A};

// The manual step as a user reads it in the panel at rest: the dark panel,
// the step's amber number badge at its left above the button (a circle of
// 56 points; the panel's border there is a few hundred pixels) and the amber
// Next button across it.
bool manual_step_panel_seen(WindowGeometry const& panel) {
    int const badge = pixels_near(panel.x, panel.y, 100, panel.height - 160, amber);
    int const next = pixels_near(panel.x + panel.width / 2 - 150, panel.y + panel.height - 126, 300, 20, amber);
    return pixels_near(panel.x, panel.y, panel.width, panel.height, panel_colour) > panel.width * panel.height / 5 &&
           badge > 1500 && next > 300 * 20 / 2;
}

class Demonstration : public testing::Test {
protected:
    void SetUp() override {
        auto started = x11::test_fixtures::PrivateXServer::start({.width = screen_width, .height = screen_height});
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        helpers_.push_back(start({"xlogo", "-bg", "#808080", "-fg", "#808080", "-geometry", "1920x1080+0+0"}));
        helpers_.push_back(start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                  "32", "--transparent", "false"}));
        // The grey background below the helper, and the tray's panel.
        ASSERT_TRUE(eventually([] { return visible_window("^xlogo$") && visible_window("^panel$"); }));
        log_ = std::filesystem::path(testing::TempDir()) / ("demo-" + std::to_string(getpid()) + ".log");
        std::filesystem::remove(log_);
        mirtel_ = start({MIRTEL_EXECUTABLE, "--demo"}, log_.string());
        ASSERT_GT(mirtel_, 0);
        ASSERT_TRUE(eventually([] { return !overlay_window_id().empty(); })) << contents_of(log_);
    }

    void TearDown() override {
        if (mirtel_ > 0 && waitpid(mirtel_, nullptr, WNOHANG) == 0) {
            kill(mirtel_, SIGKILL);
            waitpid(mirtel_, nullptr, 0);
        }
        for (pid_t helper : helpers_)
            support::test_fixtures::end_process(helper);
    }

    bool said_within(std::string const& line, std::chrono::milliseconds limit) {
        return eventually([&] { return contents_of(log_).find("[voce] " + line + "\n") != std::string::npos; }, limit);
    }
    bool said(std::string const& line) { return said_within(line, 20s); }

    // With no pause between the press and the release, as a touchpad's tap
    // or scripted input clicks.
    void click(int x, int y) {
        server_->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Where the tray icon's menu is once it is open.
    std::optional<WindowGeometry> open_tray_menu() {
        // A tray lays its icons out again when one docks, so a click may miss:
        // click again when the menu has not come. A second click on the icon
        // closes the menu, so give a slow (sanitizer) build time to open it.
        std::optional<WindowGeometry> menu;
        auto const menu_open = [&] { return (menu = visible_window("^Mirtel$")).has_value(); };
        bool const opened = eventually(
            [&] {
                if (auto const icon = visible_window("^Aiuto$"))
                    click(icon->x + icon->width / 2, icon->y + icon->height / 2);
                return eventually(menu_open, 8s);
            },
            40s);
        return opened ? menu : std::nullopt;
    }

    void choose_in_tray_menu(int row) {
        std::optional<WindowGeometry> const menu = open_tray_menu();
        ASSERT_TRUE(menu);
        // Rows of 34 points after a padding of 6: ask for help, a separator of 11, settings, quit.
        int const centres[] = {6 + 17, 0, 6 + 34 + 11 + 17, 6 + 34 + 11 + 34 + 17};
        click(menu->x + menu->width / 2, menu->y + centres[row]);
    }

    std::unique_ptr<x11::test_fixtures::PrivateXServer> server_;
    std::vector<pid_t> helpers_;
    std::filesystem::path log_;
    pid_t mirtel_ = -1;
};

TEST_F(Demonstration, PlaysARequestThroughThenRestartsAfterTheSettingsAndQuits) {
    ASSERT_TRUE(eventually([] { return visible_window("^Aiuto$").has_value(); })) << "the tray icon docks";
    server_->run("xdotool keydown F12 sleep 1 keyup F12");

    ASSERT_TRUE(said("Fai doppio clic qui. Si apre il programma dello scanner.")) << contents_of(log_);
    EXPECT_TRUE(target_clear_and_rest_dimmed());
    server_->run("import -window root " + std::string(testing::TempDir()) + "demo-click-step.png");
    std::optional<WindowGeometry> const step_panel = resting_input_area("^Mirtel \\(guida\\)$");
    ASSERT_TRUE(step_panel);
    // A click on the tray icon opens its menu and leaves the step alone;
    // Escape closes the menu, and the step is still there.
    ASSERT_TRUE(open_tray_menu());
    server_->run("xdotool key Escape");
    ASSERT_TRUE(eventually([] { return !visible_window("^Mirtel$").has_value(); }));
    std::optional<WindowGeometry> const still = resting_input_area("^Mirtel \\(guida\\)$");
    ASSERT_TRUE(still) << "the step's panel";
    EXPECT_TRUE(still->x == step_panel->x && still->y == step_panel->y && still->width == step_panel->width &&
                still->height == step_panel->height)
        << "the click step's panel, where it was";
    EXPECT_TRUE(target_clear_and_rest_dimmed());
    click(134, 389);

    ASSERT_TRUE(said("Metti il foglio nello scanner, a faccia in giù. Quando hai fatto, premi Avanti."))
        << contents_of(log_);
    // The panel beside the mascot, with what the user reads and presses.
    EXPECT_TRUE(eventually([&] {
        std::optional<WindowGeometry> const panel = resting_input_area("^Mirtel \\(guida\\)$");
        return panel && manual_step_panel_seen(*panel);
    })) << "the manual step's panel, badge and Next button";
    server_->run("import -window root " + std::string(testing::TempDir()) + "demo-manual-step.png");
    // The Next button spans the panel just above the row of pills. The user
    // presses it once the panel has come to rest, and again only if nothing
    // happened for long enough that the press must have missed (a second
    // press while the helper looks again could hit its Cancel pill).
    EXPECT_TRUE(eventually(
        [&] {
            if (std::optional<WindowGeometry> const panel = resting_input_area("^Mirtel \\(guida\\)$"))
                click(panel->x + panel->width / 2, panel->y + panel->height - 116);
            return said_within("Clicca su «Scansiona». Lo scanner inizia a lavorare.", 10s);
        },
        40s));
    ASSERT_TRUE(said("Clicca su «Scansiona». Lo scanner inizia a lavorare.")) << contents_of(log_);
    // Clicks where the helper's panel lies are the helper's own: wait for it to come to rest beside the target.
    ASSERT_TRUE(resting_input_area("^Mirtel \\(guida\\)$"));
    click(1185, 472);
    ASSERT_TRUE(said("Fatto! La scansione è pronta.")) << contents_of(log_);
    std::string const spoken = contents_of(log_);
    EXPECT_LT(spoken.find("[voce] Fai doppio"), spoken.find("[voce] Metti il foglio"));
    EXPECT_LT(spoken.find("[voce] Metti il foglio"), spoken.find("[voce] Clicca su"));
    EXPECT_LT(spoken.find("[voce] Clicca su"), spoken.find("[voce] Fatto!"));

    // Settings: the settings process runs (and fails at once without HOME),
    // then the same process comes back as the demonstration.
    std::set<std::string> const first_channels = open_channels(mirtel_);
    ASSERT_FALSE(first_channels.empty());
    choose_in_tray_menu(2);
    ASSERT_TRUE(eventually([&] { return contents_of(log_).find("mirtel: HOME is not set\n") != std::string::npos; }))
        << contents_of(log_);
    // The same process, a new image: new connections, none of the old ones.
    auto const restarted = [&] {
        std::set<std::string> const channels = open_channels(mirtel_);
        return !channels.empty() && !overlay_window_id().empty() &&
               std::ranges::none_of(channels, [&](std::string const& c) { return first_channels.contains(c); });
    };
    EXPECT_TRUE(eventually(restarted)) << "the demonstration is back with nothing of the first run open";
    EXPECT_EQ(contents_of("/proc/" + std::to_string(mirtel_) + "/cmdline"),
              std::string(MIRTEL_EXECUTABLE) + '\0' + "--demo" + '\0');

    ASSERT_TRUE(eventually([] { return visible_window("^Aiuto$").has_value(); }));
    choose_in_tray_menu(3);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return waitpid(mirtel_, &status, WNOHANG) == mirtel_; })) << "Quit ends it";
    mirtel_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << contents_of(log_);
}

// Mirtel started again on a display where the demonstration runs, as a
// demonstration or as the helper (one kind: each has the tray icon and the
// shortcut): one line, success, nothing of its own on the screen, and the
// first goes on as before.
TEST_F(Demonstration, ASecondStartSaysThatMirtelRunsAndLeavesTheFirstAlone) {
    ASSERT_TRUE(eventually([] { return visible_window("^Aiuto$").has_value(); })) << "the tray icon docks";
    for (std::vector<std::string> const& arguments : {std::vector<std::string>{"--demo"}, {}}) {
        SCOPED_TRACE(arguments.empty() ? "the helper" : "a demonstration");
        support::test_fixtures::TemporaryDirectory const directory("mirtel-second");
        std::filesystem::path const log = directory.path() / "mirtel.log";
        std::vector<std::string> command{MIRTEL_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        pid_t const second = start(command, log.string());
        int status = -1;
        ASSERT_TRUE(eventually([&] { return waitpid(second, &status, WNOHANG) == second; }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(contents_of(log), "mirtel: Mirtel already runs on this display\n");
    }
    EXPECT_EQ(x11::test_fixtures::visible_window_count("^Aiuto$"), 1) << "one tray icon";
    EXPECT_EQ(std::ranges::count(overlay_window_id(), '\n'), 1) << "one overlay";

    server_->run("xdotool keydown F12 sleep 1 keyup F12");
    EXPECT_TRUE(said("Fai doppio clic qui. Si apre il programma dello scanner.")) << contents_of(log_);
}

// Any X client may take the selection the demonstration holds as the one
// helper: the demonstration says so once and runs on, and takes its claim
// back once the other program ends, so that a start after that still finds
// it.
TEST_F(Demonstration, AClaimTakenByAnotherProgramIsSaidOnceAndTakenBack) {
    std::unique_ptr<::Display, int (*)(::Display*)> const view(XOpenDisplay(nullptr), XCloseDisplay);
    std::unique_ptr<::Display, int (*)(::Display*)> other(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(view && other);
    Atom const selection = XInternAtom(view.get(), "_MIRTEL_HELPER_S0", False);
    ::Window const claim = XGetSelectionOwner(view.get(), selection);
    ASSERT_NE(claim, None);
    XSetSelectionOwner(other.get(), selection,
                       XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0),
                       CurrentTime);
    XSync(other.get(), False);
    std::string const taken = "mirtel: another program took _MIRTEL_HELPER_S0, the claim to be this display's one "
                              "helper: this helper runs on and takes it back once it is free\n";
    EXPECT_TRUE(eventually([&] { return contents_of(log_).find(taken) != std::string::npos; })) << contents_of(log_);
    other.reset();
    EXPECT_TRUE(eventually([&] { return XGetSelectionOwner(view.get(), selection) == claim; })) << "taken back";

    support::test_fixtures::TemporaryDirectory const directory("mirtel-second");
    std::filesystem::path const log = directory.path() / "mirtel.log";
    pid_t const second = start({MIRTEL_EXECUTABLE, "--demo"}, log.string());
    int status = -1;
    ASSERT_TRUE(eventually([&] { return waitpid(second, &status, WNOHANG) == second; }));
    EXPECT_EQ(contents_of(log), "mirtel: Mirtel already runs on this display\n");
    std::string const said = contents_of(log_);
    EXPECT_EQ(said.find(taken), said.rfind(taken)) << "said once";
    EXPECT_EQ(waitpid(mirtel_, nullptr, WNOHANG), 0) << "the first runs on";
}

// A session starts its programs in no fixed order: started before the
// compositing manager, the demonstration waits hidden, says so once, and
// shows its steps once one starts.
TEST(DemonstrationBeforeTheCompositor, ShowsItsStepsOnceOneStarts) {
    auto server = x11::test_fixtures::PrivateXServer::start(
        {.width = screen_width, .height = screen_height, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    pid_t const background = start({"xlogo", "-bg", "#808080", "-fg", "#808080", "-geometry", "1920x1080+0+0"});
    ASSERT_TRUE(eventually([] { return visible_window("^xlogo$").has_value(); }));
    support::test_fixtures::TemporaryDirectory const directory("mirtel-before-the-compositor");
    std::filesystem::path const log = directory.path() / "mirtel.log";
    pid_t const mirtel = start({MIRTEL_EXECUTABLE, "--demo"}, log.string());
    ASSERT_GT(mirtel, 0);
    std::string const waiting =
        "mirtel: the helper is hidden: no compositing manager runs on this display; it shows again when one starts\n";
    ASSERT_TRUE(eventually([&] { return contents_of(log).find(waiting) != std::string::npos; })) << contents_of(log);
    EXPECT_FALSE(visible_window("^Mirtel \\(guida\\)$")) << "no black screen over the desktop";

    ASSERT_TRUE((*server)->start_compositor());
    (*server)->run("xdotool keydown F12 sleep 1 keyup F12");
    EXPECT_TRUE(eventually([&] { return contents_of(log).find("[voce] Fai doppio clic qui.") != std::string::npos; }))
        << contents_of(log);
    EXPECT_TRUE(target_clear_and_rest_dimmed());
    (*server)->run("import -window root " + std::string(testing::TempDir()) + "demo-after-the-compositor.png");
    std::string const said = contents_of(log);
    EXPECT_EQ(said.find(waiting), said.rfind(waiting)) << "said once";

    kill(mirtel, SIGKILL);
    waitpid(mirtel, nullptr, 0);
    support::test_fixtures::end_process(background);
}

// Another client of the desktop's (a panel, an application), connected
// after the compositing manager and before the helper: the server closes
// its connection between theirs as it ends.
class OtherClient {
public:
    OtherClient() {
        if (auto display = x11::open_display()) {
            display_ = std::move(*display);
            x11::survive_connection_loss(display_.get(), lost_);
        }
    }
    bool connected() const { return display_ != nullptr; }

private:
    bool lost_ = false;
    x11::DisplayConnection display_;
};

// The X server ends under the helper (it crashed, or the user logged out):
// the helper ends once, with one line and a failing status, never by a
// signal, whether it rested or showed a step. At a logout the server ends
// the compositing manager's connection before the other clients' and the
// helper's: that the compositor went is no news then. The helper is at
// rest, waiting for the X connection, as it mostly is when a session ends.
TEST(DisplayGoes, TheHelperEndsOnceWithOneLine) {
    struct Case {
        char const* name;
        int signal;
        bool showing_a_step;
    };
    Case const cases[] = {
        {"killed while idle", SIGKILL, false},
        {"ended as at logout while idle", SIGTERM, false},
        {"killed while a step is shown", SIGKILL, true},
        {"ended as at logout while a step is shown", SIGTERM, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = x11::test_fixtures::PrivateXServer::start({.width = screen_width, .height = screen_height});
        ASSERT_TRUE(server) << server.error();
        OtherClient const other;
        ASSERT_TRUE(other.connected());
        support::test_fixtures::TemporaryDirectory const directory("mirtel-display-goes");
        std::filesystem::path const log = directory.path() / "mirtel.log";
        pid_t const mirtel = start({MIRTEL_EXECUTABLE, "--demo"}, log.string());
        ASSERT_GT(mirtel, 0);
        // Started: without a tray it says so, once the tray and the shortcut are made.
        ASSERT_TRUE(eventually([&] { return contents_of(log).find("there is no system tray") != std::string::npos; }))
            << contents_of(log);
        if (c.showing_a_step) {
            (*server)->run("xdotool keydown F12 sleep 1 keyup F12");
            ASSERT_TRUE(eventually([&] {
                return contents_of(log).find("[voce] Fai doppio clic qui.") != std::string::npos;
            })) << contents_of(log);
            ASSERT_TRUE(eventually([] { return resting_input_area("^Mirtel \\(guida\\)$").has_value(); }));
        } else {
            // At rest: the overlay has shrunk to a pixel.
            ASSERT_TRUE(eventually([] {
                std::optional<WindowGeometry> const overlay = visible_window("^Mirtel \\(guida\\)$");
                return overlay && overlay->width == 1;
            }));
        }
        std::size_t const before = contents_of(log).size();
        (*server)->stop_server(c.signal);
        int status = -1;
        ASSERT_TRUE(eventually([&] { return waitpid(mirtel, &status, WNOHANG) == mirtel; }))
            << "the helper goes with the display";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(contents_of(log).substr(before), "mirtel: the display went away\n");
    }
}

} // namespace
} // namespace mirtel::app
