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

TrayMenuHandler::TrayMenuHandler(session::CommandSender commands, ExitSender exits, std::function<void()> wake)
    : commands_(std::move(commands)), exits_(std::move(exits)), wake_(std::move(wake)) {}

void TrayMenuHandler::handle(std::string_view identifier) const {
    // Sends to a receiver that is gone are dropped: the run is ending anyway.
    if (identifier == menu_start_session) {
        commands_.send(session::command::Start{});
    } else if (identifier == menu_open_settings) {
        exits_.send(session::UserInterfaceExit::OpenSettings);
        wake_();
    } else if (identifier == menu_quit) {
        exits_.send(session::UserInterfaceExit::Quit);
        wake_();
    }
}

} // namespace mirtel::ui
