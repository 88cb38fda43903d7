#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu.h"
#include "mirtel/ui/tray_menu_view.h"

#include <gtest/gtest.h>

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

TEST(TrayMenuHandler, SendsTheCommandOrGivesTheExit) {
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
        TrayMenuHandler const handler(commands);
        std::optional<UserInterfaceExit> const exit = handler.handle(c.identifier);
        auto const command = command_receiver.try_receive();
        EXPECT_EQ(command ? std::optional(*command) : std::nullopt, c.command) << c.identifier;
        EXPECT_EQ(exit, c.exit) << c.identifier;
    }
}

TEST(TrayMenu, ShowsTheShortcutAsAPersonWritesIt) {
    struct Case {
        char const* written; // as config.toml writes it
        std::string shown;
    };
    Case const cases[] = {
        {"F12", "F12"},
        {"Ctrl+Shift+KeyH", "Ctrl+Shift+H"},
        {"Alt+Digit5", "Alt+5"},
        {"Ctrl+PageDown", "Ctrl+Page Down"},
        {"Super+ArrowLeft", "Super+←"},
        {"Ctrl+Slash", "Ctrl+/"},
        {"Numpad7", "Num 7"},
        {"Shift+NumpadAdd", "Shift+Num +"},
        {"Escape", "Esc"},
        {"Ctrl+Alt+CapsLock", "Ctrl+Alt+Caps Lock"},
    };
    for (Case const& c : cases) {
        auto const shortcut = configuration::Shortcut::parse(c.written);
        ASSERT_TRUE(shortcut) << c.written;
        EXPECT_EQ(accelerator_text(*shortcut), c.shown) << c.written;
    }
}

TEST(TrayMenu, OpensBesideTheIconNeverOverIt) {
    Rect const screen{{0, 0}, {1280, 800}};
    Vec2 const size{260, 125};
    struct Case {
        char const* name;
        Rect icon;
        Vec2 expected;
    };
    Case const cases[] = {
        {"a tray at the top: below the icon", {{600, 0}, {626, 18}}, {483, 18}},
        {"a tray at the bottom: above the icon", {{600, 782}, {626, 800}}, {483, 657}},
        {"at the right edge: kept on the screen", {{1254, 0}, {1280, 18}}, {1020, 18}},
        {"at the left edge: kept on the screen", {{0, 782}, {26, 800}}, {0, 657}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(tray_menu_position(c.icon, size, screen), c.expected) << c.name;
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

} // namespace
} // namespace mirtel::ui
