#include "mirtel/ui/tray_menu.h"

#include <utility>

namespace mirtel::ui {

std::vector<TrayMenuEntry> tray_menu(std::string_view ask_for_help, std::string_view settings, std::string_view quit,
                                     configuration::Shortcut shortcut) {
    return {
        {menu_start_session, ask_for_help, shortcut},
        {},
        {menu_open_settings, settings, std::nullopt},
        {menu_quit, quit, std::nullopt},
    };
}

TrayMenuHandler::TrayMenuHandler(session::CommandSender commands) : commands_(std::move(commands)) {}

std::optional<session::UserInterfaceExit> TrayMenuHandler::handle(std::string_view identifier) const {
    if (identifier == menu_start_session)
        commands_.send(session::command::Start{}); // a session that has ended needs no starting
    else if (identifier == menu_open_settings)
        return session::UserInterfaceExit::OpenSettings;
    else if (identifier == menu_quit)
        return session::UserInterfaceExit::Quit;
    return std::nullopt;
}

} // namespace mirtel::ui
