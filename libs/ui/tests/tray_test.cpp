/*
 * Checks the tray menu from its entries to its painted frames, and the tray icon's image. The
 * entries made by tray_menu are shared by the highlight, the input handling and the painting,
 * which refer to an entry by its index, separator included. Pointer and keys change one
 * TrayMenuHighlight, and a choice comes back as a TrayMenuOutcome; TrayMenuHandler turns a chosen
 * item into either a session command or an exit of the user interface. Placement is a pure
 * function of icon, menu size, monitors and screen.
 */
#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu.h"
#include "mirtel/ui/tray_menu_view.h"
#include "recording_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtel::ui {
namespace {

using session::Command;
using session::UserInterfaceExit;

// The indexes used by the tests below follow from this menu: 0 ask, 1 separator, 2 settings, 3
// quit.
std::vector<TrayMenuEntry> english_menu() {
    return tray_menu("Ask for help", "Settings", "Quit", configuration::default_shortcut);
}

TEST(TrayMenu, ListsAskSeparatorSettingsQuitWithTheShortcutOnTheFirst) {
    configuration::Shortcut const shortcut{.modifiers = configuration::modifier_ctrl, .key = 26};
    // The default-made second entry is the separator, as the check of is_separator confirms.
    std::vector<TrayMenuEntry> const expected{
        {TrayMenuItem::StartSession, "Ask for help", shortcut},
        {},
        {TrayMenuItem::OpenSettings, "Settings", std::nullopt},
        {TrayMenuItem::Quit, "Quit", std::nullopt},
    };
    EXPECT_EQ(tray_menu("Ask for help", "Settings", "Quit", shortcut), expected);
    EXPECT_TRUE(expected[1].is_separator());
}

// The names tell the items' interactions apart: one each.
TEST(TrayMenu, NamesEachItem) {
    EXPECT_EQ(tray_menu_item_name(TrayMenuItem::StartSession), "start_session");
    EXPECT_EQ(tray_menu_item_name(TrayMenuItem::OpenSettings), "open_settings");
    EXPECT_EQ(tray_menu_item_name(TrayMenuItem::Quit), "quit");
}

TEST(TrayMenuHandler, SendsTheCommandOrGivesTheExit) {
    struct Case {
        TrayMenuItem item;
        std::optional<Command> command;
        std::optional<UserInterfaceExit> exit;
    };
    // An item gives either a command or an exit, so one of the two columns is always empty.
    Case const cases[] = {
        {TrayMenuItem::StartSession, session::command::Start{}, std::nullopt},
        {TrayMenuItem::OpenSettings, std::nullopt, UserInterfaceExit::OpenSettings},
        {TrayMenuItem::Quit, std::nullopt, UserInterfaceExit::Quit},
    };
    for (Case const& c : cases) {
        // A new channel for each case keeps a command sent by one item from being taken for the
        // next one's.
        auto [commands, command_receiver] = session::make_command_channel();
        TrayMenuHandler const handler(commands);
        std::optional<UserInterfaceExit> const exit = handler.handle(c.item);
        auto const command = command_receiver.try_receive();
        // An empty channel becomes nullopt here, so that sending nothing can be compared like any
        // other result.
        EXPECT_EQ(command ? std::optional(*command) : std::nullopt, c.command) << tray_menu_item_name(c.item);
        EXPECT_EQ(exit, c.exit) << tray_menu_item_name(c.item);
    }
}

TEST(TrayMenu, ShowsTheShortcutAsAPersonWritesIt) {
    struct Case {
        char const* written; // as config.toml writes it
        std::string shown;
    };
    // The shown text drops the Key and Digit prefixes, shortens Numpad to Num, puts spaces into
    // names such as Page Down and uses signs for arrows and punctuation.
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
        // Stops the test when the text does not parse, since the next line dereferences the
        // result.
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
    // The menu is centred on the icon and then pushed back onto the screen. An icon from 600 to
    // 626 has its centre at 613, and 613 - 130 = 483. At the right edge 1267 - 130 = 1137 would
    // end at 1397, so the left side becomes 1280 - 260 = 1020. Above an icon whose top is at 782
    // the menu starts at 782 - 125 = 657.
    Case const cases[] = {
        {"a tray at the top: below the icon", {{600, 0}, {626, 18}}, {483, 18}},
        {"a tray at the bottom: above the icon", {{600, 782}, {626, 800}}, {483, 657}},
        {"at the right edge: kept on the screen", {{1254, 0}, {1280, 18}}, {1020, 18}},
        {"at the left edge: kept on the screen", {{0, 782}, {26, 800}}, {0, 657}},
    };
    // With an empty monitor list the screen itself is the area the menu must stay in.
    for (Case const& c : cases)
        EXPECT_EQ(tray_menu_position(c.icon, size, {}, screen), c.expected) << c.name;
}

TEST(TrayMenu, OpensOnTheMonitorThatHoldsTheIcon) {
    Vec2 const size{260, 125};
    // Monitors are given in screen coordinates, so one that lies left of or above the origin has
    // negative ones.
    Rect const left{{0, 0}, {1280, 1024}};
    Rect const right{{1280, 0}, {2560, 1024}};
    Rect const wide_screen{{0, 0}, {2560, 1024}};
    Rect const short_left{{0, 0}, {1280, 800}};
    Rect const tall_right{{1280, 0}, {3200, 1080}};
    Rect const upper{{0, 0}, {1280, 800}};
    Rect const lower{{0, 800}, {1280, 1600}};
    Rect const west{{-1280, 0}, {0, 1024}};
    Rect const north_east{{0, -800}, {1280, 0}};
    struct Case {
        char const* name;
        std::vector<Rect> monitors;
        Rect screen;
        Rect icon;
        Vec2 expected;
    };
    // The monitor that holds the icon's centre sets the limits, not the whole screen. On the
    // border the centre is (1267 + 1293) / 2 = 1280, which belongs to the right monitor because
    // its left edge is included; 1280 - 130 = 1150 is then moved to 1280. On the monitor left of
    // the origin the centre is -17, and -147 is moved to 0 - 260 = -260 so that the menu ends at
    // that monitor's right edge. With no monitor under the icon the screen limits it: 2013 - 130 =
    // 1883 fits as it is.
    Case const cases[] = {
        {"at the right edge of the left monitor: kept on it",
         {left, right},
         wide_screen,
         {{1254, 0}, {1280, 18}},
         {1020, 18}},
        {"at the left edge of the right monitor: kept on it",
         {left, right},
         wide_screen,
         {{1280, 0}, {1306, 18}},
         {1280, 18}},
        {"centred on the border: the monitor right of it",
         {left, right},
         wide_screen,
         {{1267, 0}, {1293, 18}},
         {1280, 18}},
        {"at the bottom of a monitor shorter than its neighbour: above the icon",
         {short_left, tall_right},
         {{0, 0}, {3200, 1080}},
         {{600, 782}, {626, 800}},
         {483, 657}},
        {"at the bottom of the upper monitor: above, not onto the lower one",
         {upper, lower},
         {{0, 0}, {1280, 1600}},
         {{600, 782}, {626, 800}},
         {483, 657}},
        {"at the top of the lower monitor: below the icon",
         {upper, lower},
         {{0, 0}, {1280, 1600}},
         {{600, 800}, {626, 818}},
         {483, 818}},
        {"a monitor left of the origin", {west, left}, {{-1280, 0}, {1280, 1024}}, {{-30, 0}, {-4, 18}}, {-260, 18}},
        {"a monitor above the origin",
         {north_east, left},
         {{0, -800}, {1280, 1024}},
         {{1254, -18}, {1280, 0}},
         {1020, -143}},
        {"on no monitor: on the screen", {left}, wide_screen, {{2000, 0}, {2026, 18}}, {1883, 18}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(tray_menu_position(c.icon, size, c.monitors, c.screen), c.expected) << c.name;
}

TEST(TrayMenuHighlight, KeysMoveItOverTheItemsAndChooseOrClose) {
    std::vector<TrayMenuEntry> const menu = english_menu(); // ask, separator, settings, quit
    struct Case {
        char const* name;
        std::vector<MenuKey> keys;
        std::optional<std::size_t> highlighted;
        TrayMenuOutcome last; // what the last key did
    };
    using enum MenuKey;
    // Indexes count the separator, so two presses of Down give 2, not 1. In the case with End, Up,
    // Up the highlight goes 3, 2 and then past 1 to 0. Escape reports a dismissal but leaves the
    // highlight where it was.
    Case const cases[] = {
        {"Down from nothing: the first item", {Down}, 0, {}},
        {"Up from nothing: the last item", {Up}, 3, {}},
        {"Down skips the separator", {Down, Down}, 2, {}},
        {"Up skips the separator", {End, Up, Up}, 0, {}},
        {"Down past the last wraps to the first", {End, Down}, 0, {}},
        {"Up past the first wraps to the last", {Home, Up}, 3, {}},
        {"Home: the first item", {Up, Home}, 0, {}},
        {"End: the last item", {Down, End}, 3, {}},
        {"Return chooses the highlighted item", {Down, Down, Return}, 2, {.chosen = TrayMenuItem::OpenSettings}},
        {"Space chooses too", {Up, Space}, 3, {.chosen = TrayMenuItem::Quit}},
        {"Return with nothing highlighted does nothing", {Return}, std::nullopt, {}},
        {"Space with nothing highlighted does nothing", {Space}, std::nullopt, {}},
        {"Escape closes without a choice", {Down, Escape}, 0, {.chosen = std::nullopt, .dismissed = true}},
    };
    for (Case const& c : cases) {
        // A new highlight starts with nothing highlighted, which the cases named \"from nothing\"
        // rely on.
        TrayMenuHighlight highlight;
        TrayMenuOutcome last;
        for (MenuKey const key : c.keys)
            last = highlight.press(menu, key);
        EXPECT_EQ(highlight.item(), c.highlighted) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// The text of the highlighted item, as the menu paints it: dark on amber.
std::optional<std::string> highlighted_text(test_doubles::RecordingPainter const& painter) {
    // Looks for text in the panel colour and counts the amber fills behind it. One of each gives
    // the text, none of either gives nullopt, and other combinations give a sentence that matches
    // no label, so the failed comparison tells what was painted.
    int amber_rows = 0;
    for (test_doubles::shape::FilledRect const& fill : painter.all<test_doubles::shape::FilledRect>())
        amber_rows += fill.colour == colours::amber ? 1 : 0;
    for (test_doubles::shape::Text const& text : painter.texts())
        if (text.colour == colours::panel)
            return amber_rows == 1 ? text.text : "a text on " + std::to_string(amber_rows) + " amber rows";
    return amber_rows == 0 ? std::nullopt : std::optional<std::string>("no text on an amber row");
}

// The frames of one open menu: the pointer's hover and the keys' highlight
// are one.
TEST(TrayMenu, ThePointerAndTheKeysMoveOneHighlight) {
    std::vector<TrayMenuEntry> const menu = english_menu();
    // Gives the middle of a row, measured from the menu's top: the padding, then the heights of
    // the rows above it, then half its own height.
    auto const over_row = [](float top, float height) { return Vec2{130, tray_menu_padding + top + height / 2}; };
    Vec2 const over_ask = over_row(0, tray_menu_item_height);
    Vec2 const over_separator = over_row(tray_menu_item_height, tray_menu_separator_height);
    Vec2 const over_settings = over_row(tray_menu_item_height + tray_menu_separator_height, tray_menu_item_height);
    Vec2 const over_quit = over_row(2 * tray_menu_item_height + tray_menu_separator_height, tray_menu_item_height);
    Vec2 const outside{400, 60};
    struct Frame {
        char const* what;
        std::optional<Vec2> pointer;
        std::vector<MenuKey> keys;
        std::optional<std::string> highlighted;
        TrayMenuOutcome outcome;
        bool click = false;
    };
    using enum MenuKey;
    // The frames build on each other: the highlight and the last pointer position carry over, so
    // their order matters. The pointer moves the highlight only when it has itself moved, and
    // before the keys act: coming onto Ask for help sets 0, and Up then wraps to Quit. With Up,
    // Up, Return, Down the highlight goes to Quit, then Settings, which Return chooses; the Down
    // after it no longer counts. In the first click frame the pointer rests on Ask for help, so
    // Quit stays highlighted while the click chooses the item beneath the pointer.
    Frame const frames[] = {
        {"it opens with nothing highlighted", std::nullopt, {}, std::nullopt, {}},
        {"the pointer moves over Settings", over_settings, {}, "Settings", {}},
        {"Down moves on from there", over_settings, {Down}, "Quit", {}},
        {"the pointer at rest leaves the keys' highlight", over_settings, {}, "Quit", {}},
        {"the pointer moving within Settings takes it back", over_settings + Vec2{5, 1}, {}, "Settings", {}},
        {"moving over the separator clears it", over_separator, {}, std::nullopt, {}},
        {"moving outside the menu keeps it clear", outside, {}, std::nullopt, {}},
        {"Down from nothing: the first item", outside, {Down}, "Ask for help", {}},
        {"the pointer leaving the window clears it", std::nullopt, {}, std::nullopt, {}},
        {"keys of one frame act in order",
         std::nullopt,
         {Up, Up, Return, Down},
         "Settings",
         {.chosen = TrayMenuItem::OpenSettings}},
        {"the pointer moves onto Ask for help, Up wraps to Quit", over_ask, {Up}, "Quit", {}},
        {"a click chooses the item under the pointer, not the highlighted one",
         over_ask,
         {},
         "Quit",
         {.chosen = TrayMenuItem::StartSession},
         true},
        {"a click outside closes the menu",
         outside,
         {},
         std::nullopt,
         {.chosen = std::nullopt, .dismissed = true},
         true},
        {"Escape closes it", over_quit, {Escape}, "Quit", {.chosen = std::nullopt, .dismissed = true}},
    };
    // The area starts at the origin and is as large as the menu, so the positions from over_row
    // are positions in it.
    test_doubles::FakeDrawingArea area(0.0, {{0, 0}, tray_menu_size(menu)});
    TrayMenuHighlight highlight;
    for (Frame const& frame : frames) {
        // highlighted_text accepts exactly one amber row, so it has to see the shapes of a single
        // frame.
        area.next_frame(0.0);
        area.pointer = frame.pointer;
        area.click = frame.click;
        // Input comes before painting, so the picture already shows the highlight that this
        // frame's pointer and keys have set.
        TrayMenuOutcome const outcome = handle_tray_menu_input(area, menu, highlight, frame.keys);
        paint_tray_menu(area, menu, highlight);
        EXPECT_EQ(highlighted_text(area.recording), frame.highlighted) << frame.what;
        EXPECT_EQ(outcome, frame.outcome) << frame.what;
    }
}

TEST(TrayIconImage, IsABubbleShapedByItsAlpha) {
    RgbaImage const image = tray_icon_image();
    ASSERT_EQ(image.width, 51);
    ASSERT_EQ(image.height, 36);
    // Four bytes make a pixel and the fourth is its alpha; rows of 51 pixels follow each other
    // without padding.
    auto const alpha = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * 51 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(50, 35), 0);
    EXPECT_EQ(alpha(40, 20), 255);
    EXPECT_EQ(alpha(9, 32), 255) << "the tail";
    RgbaImage const fitted = fit_image(image, 24, 24);
    EXPECT_EQ(fitted.width, 24);
    // Fitting 51 by 36 into 24 by 24 scales by 24 / 51, which makes the picture about 17 rows high
    // and leaves some 3 clear rows above it. Index 3 is the alpha of the top left pixel.
    EXPECT_EQ(fitted.pixels[3], 0) << "the band above a wide image stays clear";
}

} // namespace
} // namespace mirtel::ui
