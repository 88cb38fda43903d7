// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "tray.h"

#include "gl_driver.h"
#include "glx_context.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/tray_menu.h"
#include "mirtel/ui/tray_menu_view.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mirtel::ui_host {
namespace {

using support::test_fixtures::eventually;
using support::test_fixtures::output_of;
using x11::test_fixtures::PrivateXServer;
using x11::test_fixtures::server_time;
using x11::test_fixtures::visible_window;
using x11::test_fixtures::WindowGeometry;

constexpr auto wait_limit = std::chrono::seconds(30);

// The tray icon with its menu in a tray at the top of a private display's
// screen, in its middle, driven as the main loop drives it.
class TrayWithItsMenu : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start({.width = 1280, .height = 800});
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        trayer_ = support::test_fixtures::start_process({"trayer", "--edge", "top", "--align", "center", "--widthtype",
                                                         "request", "--height", "32", "--transparent", "false"},
                                                        support::test_fixtures::environment_with({}))
                      .value_or(-1);
        ASSERT_GT(trayer_, 0);
        ASSERT_TRUE(eventually([] { return visible_window("^panel$").has_value(); }, wait_limit));
        auto host = X11Host::open();
        ASSERT_TRUE(host) << host.error();
        host_ = std::move(*host);
        auto visual = GlxVisual::choose(*host_);
        ASSERT_TRUE(visual) << visual.error();
        test_support::keep_gl_driver_loaded();
        ui::InterfaceTexts const& texts = ui::interface_texts(configuration::Language::English);
        tray_ =
            Tray::start(*host_, *visual,
                        ui::tray_menu(texts.ask_for_help, texts.settings, texts.quit, configuration::default_shortcut),
                        texts, helper_tray_);
        // The tray lays itself out again around a new icon: wait until the
        // icon has stayed in one place for a few looks.
        std::optional<WindowGeometry> last;
        int unchanged = 0;
        ASSERT_TRUE(run_until([&] {
            std::optional<WindowGeometry> const now = visible_window("^Help$");
            bool const same = now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
                              now->height == last->height;
            unchanged = same ? unchanged + 1 : 0;
            last = now;
            icon_ = now;
            return unchanged >= 5;
        }));
    }

    void TearDown() override {
        tray_.reset();
        host_.reset();
        support::test_fixtures::end_process(trayer_);
    }

    // Handles the display's events and paints every frame the tray wants,
    // keeping the item chosen, until `done` (false after 30 s).
    bool run_until(std::function<bool()> const& done) {
        return eventually(
            [&] {
                host_->handle_events();
                while (tray_->wants_frame()) {
                    time_ += 0.02;
                    if (std::optional<ui::TrayMenuItem> const chosen = tray_->paint_menu(time_).chosen)
                        chosen_ = chosen;
                }
                return done();
            },
            wait_limit);
    }

    // Clicks the icon until the menu opens (a click before the tray has
    // laid the icon out opens nothing); where the menu is then. Each click
    // is held a tenth of a second, as a person's is.
    std::optional<WindowGeometry> open_menu() {
        chosen_.reset();
        auto const deadline = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < deadline) {
            server_->run("xdotool mousemove " + std::to_string(icon_->x + icon_->width / 2) + " " +
                         std::to_string(icon_->y + icon_->height / 2) + " mousedown 1 sleep 0.1 mouseup 1");
            if (eventually(
                    [&] {
                        host_->handle_events();
                        return tray_->menu_open();
                    },
                    std::chrono::seconds(5)))
                break;
        }
        if (!run_until([] { return visible_window("^Mirtel$").has_value(); }))
            return std::nullopt;
        return visible_window("^Mirtel$");
    }

    // The centre of the menu's item `item` (0 ask for help, 2 settings,
    // 3 quit) on the screen, as xdotool takes it.
    static std::string over_item(WindowGeometry const& menu, int item) {
        float top = ui::tray_menu_padding + static_cast<float>(item) * ui::tray_menu_item_height;
        if (item > 1)
            top += ui::tray_menu_separator_height - ui::tray_menu_item_height;
        return std::to_string(menu.x + menu.width / 2) + " " +
               std::to_string(menu.y + static_cast<int>(top + ui::tray_menu_item_height / 2));
    }

    std::unique_ptr<PrivateXServer> server_;
    pid_t trayer_ = -1;
    std::unique_ptr<X11Host> host_;
    std::shared_ptr<x11::HelperTray> helper_tray_ = std::make_shared<x11::HelperTray>();
    std::unique_ptr<Tray> tray_;
    std::optional<WindowGeometry> icon_; // where the tray put it
    double time_ = 0.0;
    std::optional<ui::TrayMenuItem> chosen_;
};

TEST_F(TrayWithItsMenu, KeysMoveTheHighlightFromWhereThePointerPutItAndChoose) {
    struct Case {
        char const* what;
        std::optional<int> pointer_over; // an item the pointer moves over first
        std::string keys;
        std::optional<ui::TrayMenuItem> chosen;
    };
    Case const cases[] = {
        {"Down, Down past the separator, Return", std::nullopt, "Down Down Return", ui::TrayMenuItem::OpenSettings},
        {"Up from nothing wraps to the last, Space", std::nullopt, "Up space", ui::TrayMenuItem::Quit},
        {"End, Up past the separator, the keypad's Enter", std::nullopt, "End Up Up KP_Enter",
         ui::TrayMenuItem::StartSession},
        {"Home, then Return", std::nullopt, "Home Return", ui::TrayMenuItem::StartSession},
        {"the pointer over Settings, Down", 2, "Down Return", ui::TrayMenuItem::Quit},
        {"the pointer over Quit, Down wraps", 3, "Down Return", ui::TrayMenuItem::StartSession},
        {"Escape", std::nullopt, "Down Escape", std::nullopt},
        {"Return with nothing highlighted, then Escape", std::nullopt, "Return Escape", std::nullopt},
    };
    for (Case const& c : cases) {
        std::optional<WindowGeometry> const menu = open_menu();
        ASSERT_TRUE(menu) << c.what << ": the menu did not open";
        std::string const move = c.pointer_over ? "mousemove " + over_item(*menu, *c.pointer_over) + " " : "";
        server_->run("xdotool " + move + "key " + c.keys);
        EXPECT_TRUE(run_until([&] { return !tray_->menu_open(); })) << c.what << ": the menu stayed open";
        EXPECT_EQ(chosen_, c.chosen) << c.what;
    }
}

// A closed menu's window still hears of the pointer leaving it, which must
// not keep the main loop drawing frames until the menu opens again.
TEST_F(TrayWithItsMenu, ClosedUnderThePointerItWantsNoMoreFrames) {
    std::optional<WindowGeometry> const menu = open_menu();
    ASSERT_TRUE(menu);
    server_->run("xdotool mousemove " + over_item(*menu, 2) + " key Escape");
    ASSERT_TRUE(run_until([&] { return !tray_->menu_open(); }));
    // Whatever the hidden window caused has arrived after a round trip.
    XSync(host_->display(), False);
    host_->handle_events();
    EXPECT_FALSE(tray_->wants_frame());
}

// A quick double click on an item chooses it once: the second click came
// to a menu that had closed, and opening it again does not choose anew.
TEST_F(TrayWithItsMenu, ADoubleClickChoosesOnce) {
    std::optional<WindowGeometry> menu = open_menu();
    ASSERT_TRUE(menu);
    server_->run("xdotool mousemove " + over_item(*menu, 0) + " click --repeat 2 --delay 1 1");
    ASSERT_TRUE(run_until([&] { return !tray_->menu_open(); }));
    EXPECT_EQ(chosen_, ui::TrayMenuItem::StartSession);
    menu = open_menu();
    ASSERT_TRUE(menu);
    server_->run("xdotool key Escape");
    ASSERT_TRUE(run_until([&] { return !tray_->menu_open(); }));
    EXPECT_EQ(chosen_, std::nullopt);
}

// The pointer observer learns from the tray which presses were the helper's
// own: those on its icon, and those from the click that opened the menu
// until the menu let the pointer go, however it closed.
TEST_F(TrayWithItsMenu, TellsThePointerObserverItsIconAndWhenItsMenuHeldThePointer) {
    EXPECT_EQ(std::to_string(helper_tray_->icon()) + "\n", output_of("xdotool search --onlyvisible --name '^Help$'"));
    ::Display* const display = host_->display();
    struct Case {
        char const* how;
        std::function<std::string(WindowGeometry const& menu)> closing;
    };
    Case const cases[] = {
        {"Escape", [](WindowGeometry const&) { return "xdotool key Escape"; }},
        {"a click elsewhere", [](WindowGeometry const&) { return "xdotool mousemove 640 600 click 1"; }},
        {"an item chosen",
         [](WindowGeometry const& menu) { return "xdotool mousemove " + over_item(menu, 0) + " click 1"; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        x11::ServerTime const before = server_time(display);
        std::optional<WindowGeometry> const menu = open_menu();
        ASSERT_TRUE(menu);
        x11::ServerTime const open = server_time(display);
        EXPECT_FALSE(helper_tray_->menu_held_pointer_at(before));
        EXPECT_TRUE(helper_tray_->menu_held_pointer_at(open));
        server_->run(c.closing(*menu));
        EXPECT_TRUE(run_until([&] {
            return !tray_->menu_open() && !helper_tray_->menu_held_pointer_at(server_time(display));
        })) << "the menu closes, and tells when";
        EXPECT_TRUE(helper_tray_->menu_held_pointer_at(open)) << "what came while it was open stays known";
    }
}

// Two monitors side by side, the tray's icon at the right edge of the left
// one: the menu stays on that monitor instead of reaching over its edge.
TEST_F(TrayWithItsMenu, OpensOnTheMonitorThatHoldsTheIcon) {
    int const border = icon_->x + icon_->width;
    ASSERT_EQ(server_->run("xrandr --setmonitor left " + std::to_string(border) + "/300x800/200+0+0 none"), 0);
    ASSERT_EQ(server_->run("xrandr --setmonitor right " + std::to_string(1280 - border) + "/300x800/200+" +
                           std::to_string(border) + "+0 none"),
              0);
    std::optional<WindowGeometry> const menu = open_menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->x + menu->width, border);
    EXPECT_EQ(menu->y, icon_->y + icon_->height);
}

} // namespace
} // namespace mirtel::ui_host
