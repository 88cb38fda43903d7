#pragma once

#include "mirtel/configuration/shortcut.h"
#include "mirtel/session/command.h"
#include "mirtel/session/user_interface_exit.h"
#include "mirtel/ui/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mirtel::ui {

// The items of the tray menu: what its entries carry and a choice gives.
enum class TrayMenuItem : std::uint8_t {
    StartSession,
    OpenSettings,
    Quit,
};

// The item's name, "start_session", "open_settings" or "quit": what tells
// the items apart among the interactions of the menu's window.
std::string_view tray_menu_item_name(TrayMenuItem item);

// One line of the tray menu: an item, or a separator (no item).
struct TrayMenuEntry {
    std::optional<TrayMenuItem> item;
    std::string_view text;
    // Shown beside the item; the key itself works through the global shortcut.
    std::optional<configuration::Shortcut> accelerator;

    bool is_separator() const { return !item; }
    bool operator==(TrayMenuEntry const&) const = default;
};

// The tray menu in its order: ask for help (with the shortcut), a separator,
// settings, quit. The texts are the chosen language's.
std::vector<TrayMenuEntry> tray_menu(std::string_view ask_for_help, std::string_view settings, std::string_view quit,
                                     configuration::Shortcut shortcut);

// The keys the open menu answers; the host turns its window system's keys
// into these.
enum class MenuKey : std::uint8_t {
    Up,
    Down,
    Home,
    End,
    Return,
    Space,
    Escape,
};

// What the pointer or the keys did to the open menu.
struct TrayMenuOutcome {
    // The item chosen.
    std::optional<TrayMenuItem> chosen;
    // Closed without a choice: Escape, or a click outside the menu.
    bool dismissed = false;

    bool operator==(TrayMenuOutcome const&) const = default;
};

// The item the open menu highlights: one highlight for the pointer and the
// keys, as in desktop menus. The pointer moving over an item highlights it,
// and moving off the items clears it; a pointer at rest leaves the highlight
// where the keys put it, and the keys move on from wherever it is. A menu
// opens with nothing highlighted (as menus opened by a click do) and the
// pointer away from it: make a new one each time the menu opens. Main
// thread.
class TrayMenuHighlight {
public:
    // The highlighted entry's index, if any.
    std::optional<std::size_t> item() const { return item_; }

    // Where the pointer is in this frame, in the menu's points (none: away
    // from the menu's window), and the entry under it, if it is an item's.
    void follow_pointer(std::optional<Vec2> pointer, std::optional<std::size_t> under);

    // Up and Down move to the item above or below, skipping separators and
    // wrapping around; from nothing, Down goes to the first item and Up to
    // the last. Home and End go to the first and the last item. Return and
    // Space choose the highlighted item (nothing when none is). Escape
    // dismisses the menu.
    TrayMenuOutcome press(std::span<TrayMenuEntry const> entries, MenuKey key);

private:
    std::optional<std::size_t> item_;
    std::optional<Vec2> pointer_;
};

// Turns a chosen menu item into a command for the session or the end of
// the interface. Runs on the main thread, where the host paints the menu and
// learns the choice; it never waits.
class TrayMenuHandler {
public:
    explicit TrayMenuHandler(session::CommandSender commands);

    // Ask for help starts a session; Settings and Quit give the exit the
    // interface ends with.
    std::optional<session::UserInterfaceExit> handle(TrayMenuItem item) const;

private:
    session::CommandSender commands_;
};

} // namespace mirtel::ui
