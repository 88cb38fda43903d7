#pragma once

#include "mirtel/configuration/shortcut.h"
#include "mirtel/session/command.h"
#include "mirtel/session/user_interface_exit.h"

#include <optional>
#include <string_view>
#include <vector>

namespace mirtel::ui {

// The identifiers the tray menu's events carry.
inline constexpr std::string_view menu_start_session = "start_session";
inline constexpr std::string_view menu_open_settings = "open_settings";
inline constexpr std::string_view menu_quit = "quit";

// One line of the tray menu: an item, or a separator (no identifier).
struct TrayMenuEntry {
    std::string_view identifier;
    std::string_view text;
    // Shown beside the item; the key itself works through the global shortcut.
    std::optional<configuration::Shortcut> accelerator;

    bool is_separator() const { return identifier.empty(); }
    bool operator==(TrayMenuEntry const&) const = default;
};

// The tray menu in its order: ask for help (with the shortcut), a separator,
// settings, quit. The texts are the chosen language's.
std::vector<TrayMenuEntry> tray_menu(std::string_view ask_for_help, std::string_view settings, std::string_view quit,
                                     configuration::Shortcut shortcut);

// Turns a chosen menu item into a command for the session or the end of
// the interface. Runs on the main thread, where the host paints the menu and
// learns the choice; it never waits.
class TrayMenuHandler {
public:
    explicit TrayMenuHandler(session::CommandSender commands);

    // "start_session" starts a session; "open_settings" and "quit" give the
    // exit the interface ends with; anything else does nothing.
    std::optional<session::UserInterfaceExit> handle(std::string_view identifier) const;

private:
    session::CommandSender commands_;
};

} // namespace mirtel::ui
