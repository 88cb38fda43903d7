// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "mirtel/ui_host/user_interface.h"

#include "gl_driver.h"
#include "glx_context.h"
#include "mirtel/ui/tray_menu_view.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include <sys/wait.h>

namespace mirtel::ui_host {
namespace {

using session::UserInterfaceExit;

// A system tray at the bottom of the screen, while it lives, ready when
// made: a tray that is still starting may drop an icon's request to dock,
// as a user's desktop has its tray up before the helper starts.
class TrayProcess {
public:
    TrayProcess()
        : pid_(support::test_fixtures::start_process({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                                      "request", "--height", "32", "--transparent", "false"},
                                                     support::test_fixtures::environment_with({}))
                   .value_or(-1)) {
        support::test_fixtures::eventually([] { return x11::test_fixtures::visible_window("^panel$").has_value(); },
                                           std::chrono::seconds(60));
    }
    ~TrayProcess() { support::test_fixtures::end_process(pid_); }
    TrayProcess(TrayProcess const&) = delete;
    TrayProcess& operator=(TrayProcess const&) = delete;

private:
    pid_t pid_;
};

// A click held a tenth of a second, as a person's is.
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

// Whether the menu's card shows on the screen: the menu has drawn its first
// frame, and so holds the keyboard (it takes it before it draws, once its
// window is mapped).
bool menu_drawn(WindowGeometry const& menu) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool drawn = false;
    // Inside the card's edge, halfway down.
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), menu.x + 3, menu.y + menu.height / 2, 1, 1,
                                  AllPlanes, ZPixmap)) {
        unsigned long const pixel = XGetPixel(image, 0, 0);
        drawn = std::abs(static_cast<int>(pixel >> 16 & 0xFF) - ui::colours::panel.r) <= 1 &&
                std::abs(static_cast<int>(pixel >> 8 & 0xFF) - ui::colours::panel.g) <= 1 &&
                std::abs(static_cast<int>(pixel & 0xFF) - ui::colours::panel.b) <= 1;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return drawn;
}

// The menu, after clicks on the icon until it opens (a click that came
// before the icon took clicks opens nothing), once it is drawn.
std::optional<WindowGeometry> open_menu(x11::test_fixtures::PrivateXServer const& server, WindowGeometry const& icon,
                                        Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        click(server, icon.x + icon.width / 2, icon.y + icon.height / 2);
        auto const patience = std::min(deadline, Clock::now() + std::chrono::seconds(5));
        while (Clock::now() < patience) {
            if (std::optional<WindowGeometry> const menu = visible_window("^Mirtel$")) {
                support::test_fixtures::eventually([&] { return menu_drawn(*menu); }, std::chrono::seconds(20));
                return menu;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return std::nullopt;
}

// Runs the user interface on this (the main) thread while another thread
// opens the tray menu and hands it to `use`, which ends the interface.
struct MenuRun {
    support::Result<UserInterfaceExit> result = std::unexpected(std::string("did not run"));
    std::vector<session::Command> commands;
};

using MenuUse = std::function<void(WindowGeometry const& icon, WindowGeometry const& menu, Clock::time_point deadline)>;

MenuRun use_menu(x11::test_fixtures::PrivateXServer const& server, session::PublishedState published,
                 MenuUse const& use, std::function<void()> const& before = {}, std::function<void()> at_rest = {}) {
    auto [sender, receiver] = session::make_command_channel();
    std::atomic<bool> returned = false;
    std::thread user([&] {
        if (before)
            before();
        // Under the sanitizers on a busy machine the helper takes half a
        // minute to start, and as long to answer a click.
        auto const deadline = Clock::now() + std::chrono::seconds(120);
        std::optional<WindowGeometry> const icon = settled_window("^Help$", deadline);
        std::optional<WindowGeometry> const menu = icon ? open_menu(server, *icon, deadline) : std::nullopt;
        if (menu)
            use(*icon, *menu, deadline);
        while (!returned && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned) {
            std::fprintf(stderr, "the user interface did not end (the tray icon %s, the menu %s)\n",
                         icon ? "docked" : "never docked", menu ? "opened" : "never opened");
            std::_Exit(1);
        }
    });
    MenuRun run;
    run.result =
        run_user_interface(published, sender, configuration::default_shortcut, configuration::ShortcutMode::PushToTalk,
                           configuration::Language::English, std::move(at_rest));
    returned = true;
    user.join();
    while (auto command = receiver.try_receive())
        run.commands.push_back(*command);
    return run;
}

// Opens the tray menu and chooses the item at `row_centre` points below the
// menu's top; `look` sees the open menu first.
MenuRun choose_from_menu(x11::test_fixtures::PrivateXServer const& server, float row_centre,
                         std::string const& screenshot, session::PublishedState published,
                         std::function<void()> const& before = {},
                         std::function<void(WindowGeometry const&, WindowGeometry const&)> const& look = {},
                         std::function<void()> at_rest = {}) {
    return use_menu(
        server, std::move(published),
        [&](WindowGeometry const& icon, WindowGeometry const& opened, Clock::time_point deadline) {
            std::optional<WindowGeometry> menu = opened;
            if (look) {
                // What the user looks at may close the menu: it opens again for the choice.
                look(icon, *menu);
                if (!visible_window("^Mirtel$"))
                    menu = open_menu(server, icon, deadline);
            }
            if (menu) {
                if (!screenshot.empty())
                    server.run("import -window root " + screenshot);
                click(server, menu->x + menu->width / 2, menu->y + static_cast<int>(row_centre));
            }
        },
        before, std::move(at_rest));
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

// Loads Mesa's driver for the rest of the process: the user interface's
// windows load it, and closing their display would unload it before
// LeakSanitizer looks.
void load_gl_driver_for_good() {
    auto const host = X11Host::open();
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(GlxVisual::choose(**host));
    test_support::keep_gl_driver_loaded();
}

TEST(UserInterface, TheTrayMenusQuitAndSettingsEndItAfterSendingCancel) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    load_gl_driver_for_good();

    struct Case {
        int item;
        UserInterfaceExit exit;
    };
    for (Case const c : {Case{3, UserInterfaceExit::Quit}, Case{2, UserInterfaceExit::OpenSettings}}) {
        std::string const screenshot = c.item == 3 ? std::string(testing::TempDir()) + "tray-menu.png" : std::string();
        MenuRun const run = choose_from_menu(**server, row_centre(c.item), screenshot,
                                             session::PublishedState(session::State{.phase = session::phase::Idle{}}));
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(*run.result, c.exit);
        ASSERT_FALSE(run.commands.empty());
        EXPECT_EQ(run.commands.back(), session::Command(session::command::Cancel{}));
    }
}

// The number of pixels of a screenshot that `keep` holds for.
template <class Keep>
int count_pixels(XImage* image, Keep const& keep) {
    int count = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long const pixel = XGetPixel(image, x, y);
            if (keep(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                     static_cast<int>(pixel & 0xFF)))
                ++count;
        }
    return count;
}

// What one screenshot shows of the helper.
struct HelperSeen {
    bool mascot = false;
    bool panel = false;
};

HelperSeen look_at_screen(::Display* display) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 1280, 800, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    // The mascot's cream body, and the panel's own dark colour over most of its area.
    int const cream = count_pixels(
        image, [](int r, int g, int b) { return r > 190 && g > 185 && b > 170 && r - b > 8 && r - b < 40; });
    int const panel = count_pixels(image, [](int r, int g, int b) {
        return std::abs(r - ui::colours::panel.r) <= 1 && std::abs(g - ui::colours::panel.g) <= 1 &&
               std::abs(b - ui::colours::panel.b) <= 1;
    });
    XDestroyImage(image);
    return {cream > 2000, panel > 30000};
}

// Two busy loops per core, as long as it lives.
class BusyMachine {
public:
    BusyMachine() {
        for (unsigned core = 0; core < 2 * std::max(1u, std::thread::hardware_concurrency()); ++core)
            loops_.push_back(support::test_fixtures::start_process({"sh", "-c", "while :; do :; done"},
                                                                   support::test_fixtures::environment_with({}))
                                 .value_or(-1));
    }
    ~BusyMachine() {
        for (pid_t loop : loops_)
            support::test_fixtures::end_process(loop);
    }
    BusyMachine(BusyMachine const&) = delete;
    BusyMachine& operator=(BusyMachine const&) = delete;

private:
    std::vector<pid_t> loops_;
};

// With every core busy, the helper moves to a target, its panel grows for a
// manual step and moves again: screenshots taken all the while never show
// the mascot without its panel, nor the helper gone.
TEST(UserInterface, EveryScreenThroughMovesAndResizesShowsTheMascotWithItsPanel) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    ASSERT_EQ((*server)->run("xlogo -bg '#808080' -fg '#808080' -geometry 1280x800+0+0 >/dev/null 2>&1 &"), 0);
    // Mapped before the tray, or it would cover the tray and its icon.
    ASSERT_TRUE(support::test_fixtures::eventually([] { return visible_window("^xlogo$").has_value(); },
                                                   std::chrono::seconds(20)));
    TrayProcess const tray;
    load_gl_driver_for_good();

    session::PublishedState published(session::State{.phase = session::phase::Idle{}});
    std::vector<HelperSeen> seen;
    std::atomic<std::size_t> shots = 0; // seen's size, for the other thread
    auto const look_while = [&](std::function<void()> const& steps) {
        ::Display* display = XOpenDisplay(nullptr);
        std::atomic<bool> done = false;
        std::thread looking([&] {
            while (!done) {
                seen.push_back(look_at_screen(display));
                ++shots;
            }
        });
        steps();
        done = true;
        looking.join();
        XCloseDisplay(display);
    };
    auto const publish = [&](session::Phase phase) {
        published.publish({std::move(phase), session::SpeechState::Silent});
    };
    auto const click_step = [](double x, double y) {
        session::phase::ClickStep step;
        step.step.instruction = "Click \"Scan\"";
        step.step.detail = "The button is at the top of the scanner window.";
        step.step.target = {x, y, 120, 44};
        step.step_number = 2;
        return step;
    };
    session::phase::ManualStep manual;
    manual.step.instruction =
        "Put the letter on the scanner glass, with the written side facing down, and close the lid";
    manual.step.detail = "Press Next when it lies there.";
    manual.step_number = 3;

    // Where the panel comes to rest after `from` (elsewhere or in another
    // size) once `enough` shots have been taken; none if not within two
    // minutes, which only a broken helper or a stalled machine takes.
    auto const next_rest = [&](std::optional<WindowGeometry> const& from, std::size_t enough) {
        std::optional<WindowGeometry> rest;
        bool const rested = support::test_fixtures::eventually(
            [&] {
                rest = x11::test_fixtures::resting_input_area("^Mirtel \\(guide\\)$");
                return rest && !(from && same_place(*rest, *from)) && shots >= enough;
            },
            std::chrono::minutes(2));
        return rested ? rest : std::nullopt;
    };

    bool whole = false;
    int moves_seen_to_rest = 0;
    MenuRun const run = choose_from_menu(**server, row_centre(3), {}, published, [&] {
        BusyMachine const busy;
        publish(session::phase::Thinking{"scan a letter"});
        // Once the helper has faded in, every screenshot shows it whole.
        whole = support::test_fixtures::eventually(
            [&] {
                ::Display* display = XOpenDisplay(nullptr);
                HelperSeen const now = look_at_screen(display);
                XCloseDisplay(display);
                return now.mascot && now.panel;
            },
            std::chrono::seconds(60));
        if (whole)
            look_while([&] {
                // While it thinks, the overlay takes the pointer everywhere.
                std::optional<WindowGeometry> rest = x11::test_fixtures::input_area("^Mirtel \\(guide\\)$");
                for (session::Phase const& phase : {session::Phase(click_step(100, 150)), session::Phase(manual),
                                                    session::Phase(click_step(900, 600))}) {
                    std::size_t const before = shots;
                    publish(phase);
                    // Look through the move and a little after, however slow
                    // the busy machine makes the shots: until the panel rests
                    // in its new place, and in four shots at least.
                    rest = next_rest(rest, before + 4);
                    moves_seen_to_rest += rest ? 1 : 0;
                }
            });
        // The helper goes, and the user quits from the tray menu.
        publish(session::phase::Idle{});
    });
    ASSERT_TRUE(whole) << "the helper never showed whole";
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(moves_seen_to_rest, 3) << "the panel came to rest after each phase";
    ASSERT_GT(seen.size(), 10u);
    // The mascot narrows to nothing when it turns around, the panel stays.
    for (std::size_t shot = 0; shot < seen.size(); ++shot)
        EXPECT_TRUE(seen[shot].panel) << "screenshot " << shot << " of " << seen.size()
                                      << (seen[shot].mascot ? ": the mascot alone" : ": nothing");
}

// The helper tells when it comes to rest: once each time its overlay has
// parked with no request under way, not when it parks hidden for a capture.
TEST(UserInterface, TellsWhenTheHelperComesToRestButNotWhenItHidesForACapture) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    load_gl_driver_for_good();

    session::PublishedState published(session::State{.phase = session::phase::Idle{}});
    std::atomic<int> rests = 0;
    // The overlay shrinks to a pixel when it parks, and covers the screen while it shows.
    auto const overlay_parked = [](bool parked) {
        return support::test_fixtures::eventually(
            [&] {
                std::optional<WindowGeometry> const overlay = visible_window("^Mirtel \\(guide\\)$");
                return overlay && (overlay->width == 1) == parked;
            },
            std::chrono::seconds(60));
    };
    std::vector<std::string> steps_missed;
    MenuRun const run = choose_from_menu(
        **server, row_centre(3), {}, published,
        [&] {
            std::pair<char const*, std::function<bool()>> const steps[] = {
                // Told in the frame that parks, which the next publishing must not overtake.
                {"at rest at first",
                 [&] {
                     return overlay_parked(true) &&
                            support::test_fixtures::eventually([&] { return rests == 1; }, std::chrono::seconds(60));
                 }},
                {"shown",
                 [&] {
                     return published.publish({session::phase::Thinking{"scan"}, {}}), overlay_parked(false);
                 }},
                {"hidden for a capture",
                 [&] {
                     return published.publish({session::phase::Hidden{}, {}}), overlay_parked(true);
                 }},
                {"shown again",
                 [&] {
                     return published.publish({session::phase::Thinking{"scan"}, {}}), overlay_parked(false);
                 }},
                {"at rest again",
                 [&] {
                     return published.publish({session::phase::Idle{}, {}}), overlay_parked(true);
                 }},
            };
            for (auto const& [name, step] : steps)
                if (!step())
                    steps_missed.emplace_back(name);
        },
        {}, [&] { ++rests; });
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(steps_missed, std::vector<std::string>{});
    EXPECT_EQ(rests, 2);
}

// The menu opens beside the icon, not over it, and Escape closes it.
TEST(UserInterface, TheTrayMenuOpensBesideItsIconAndEscapeClosesIt) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    load_gl_driver_for_good();
    bool beside = false;
    bool closed = false;
    MenuRun const run = choose_from_menu(**server, row_centre(3), {},
                                         session::PublishedState(session::State{.phase = session::phase::Idle{}}), {},
                                         [&](WindowGeometry const& icon, WindowGeometry const& menu) {
                                             beside = menu.y >= icon.y + icon.height || menu.y + menu.height <= icon.y;
                                             (*server)->run("xdotool key Escape");
                                             closed = support::test_fixtures::eventually(
                                                 [] { return !visible_window("^Mirtel$"); }, std::chrono::seconds(20));
                                         });
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(*run.result, UserInterfaceExit::Quit);
    EXPECT_TRUE(beside);
    EXPECT_TRUE(closed);
}

// Opened with a click, the menu is driven by keys alone: Down highlights
// "Ask for help" and Return starts a session; opened again, Down Down skips
// the separator to "Settings", which ends the interface.
TEST(UserInterface, TheTrayMenuAnswersTheKeyboard) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    TrayProcess const tray;
    load_gl_driver_for_good();
    bool closed = false;
    MenuRun const run = use_menu(**server, session::PublishedState(session::State{.phase = session::phase::Idle{}}),
                                 [&](WindowGeometry const& icon, WindowGeometry const&, Clock::time_point deadline) {
                                     (*server)->run("xdotool key Down Return");
                                     closed = support::test_fixtures::eventually(
                                         [] { return !visible_window("^Mirtel$"); }, std::chrono::seconds(20));
                                     if (closed && open_menu(**server, icon, deadline))
                                         (*server)->run("xdotool key Down Down Return");
                                 });
    EXPECT_TRUE(closed) << "Return on \"Ask for help\" left the menu open";
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(*run.result, UserInterfaceExit::OpenSettings);
    std::vector<session::Command> const expected{session::command::Start{}, session::command::Cancel{}};
    EXPECT_EQ(run.commands, expected);
}

// With no tray and the shortcut held by another program the helper ends,
// naming both: the tray part promises no icon, since none will come.
TEST(UserInterface, EndsWhenNeitherTheTrayNorTheShortcutCanStartASession) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(server) << server.error();
    load_gl_driver_for_good();
    ::Display* other = XOpenDisplay((*server)->display_name().c_str());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_F12), 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto [sender, receiver] = session::make_command_channel();
    support::Result<UserInterfaceExit> const result = run_user_interface(
        session::PublishedState(session::State{.phase = session::phase::Idle{}}), sender,
        configuration::default_shortcut, configuration::ShortcutMode::PushToTalk, configuration::Language::English);
    XCloseDisplay(other);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "nothing can start a session: the tray icon: there is no system tray on this display; "
                              "the shortcut F12: another program holds this key combination");
}

TEST(UserInterface, RefusesToRunOffTheMainThread) {
    support::Result<UserInterfaceExit> result = UserInterfaceExit::Quit;
    std::thread other([&] {
        auto [sender, receiver] = session::make_command_channel();
        result = run_user_interface(session::PublishedState(session::State{}), sender, configuration::default_shortcut,
                                    configuration::ShortcutMode::PushToTalk, configuration::Language::English);
    });
    other.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the user interface must run on the main thread");
}

} // namespace
} // namespace mirtel::ui_host
