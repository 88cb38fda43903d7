/*
 * Holds the tray menu's entries and behaviour apart from its drawing. TrayMenuHighlight keeps one
 * highlighted index, moved by pointer or keys, and reports a choice or a dismissal.
 * TrayMenuHandler then carries out the chosen item or returns an exit for its caller to act on.
 */
#include "mirtel/ui/tray_menu.h"

#include <algorithm>
#include <utility>

namespace mirtel::ui {

std::string_view tray_menu_item_name(TrayMenuItem item) {
    switch (item) {
    case TrayMenuItem::StartSession: return "start_session";
    case TrayMenuItem::OpenSettings: return "open_settings";
    case TrayMenuItem::Quit: return "quit";
    }
    std::unreachable();
}

std::vector<TrayMenuEntry> tray_menu(std::string_view ask_for_help, std::string_view settings, std::string_view quit,
                                     configuration::Shortcut shortcut) {
    return {
        {TrayMenuItem::StartSession, ask_for_help, shortcut},
        {},
        {TrayMenuItem::OpenSettings, settings, std::nullopt},
        {TrayMenuItem::Quit, quit, std::nullopt},
    };
}

void TrayMenuHighlight::follow_pointer(std::optional<Vec2> pointer, std::optional<std::size_t> under) {
    // Only a pointer that moved changes the highlight. A resting pointer would otherwise undo each
    // key step at the next call. Moving off the items clears the highlight.
    if (pointer == pointer_)
        return;
    pointer_ = pointer;
    item_ = under;
}

TrayMenuOutcome TrayMenuHighlight::press(std::span<TrayMenuEntry const> entries, MenuKey key) {
    if (key == MenuKey::Escape)
        return {.chosen = std::nullopt, .dismissed = true};
    if (key == MenuKey::Return || key == MenuKey::Space) {
        // The index was stored earlier and entries comes in with each call, so it is checked again
        // before use.
        if (item_ && *item_ < entries.size() && !entries[*item_].is_separator())
            return {.chosen = entries[*item_].item};
        return {};
    }
    // The indices that can be highlighted; stepping through this list skips the separators.
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].is_separator())
            items.push_back(i);
    if (items.empty())
        return {};
    auto const at = item_ ? std::ranges::find(items, *item_) : items.end();
    bool const on_an_item = at != items.end();
    switch (key) {
    case MenuKey::Home: item_ = items.front(); break;
    case MenuKey::End: item_ = items.back(); break;
    // With items at 0, 2 and 3, Down goes from 0 to 2 and from 3 back to 0. Without a highlight,
    // Down takes the first item and Up the last.
    case MenuKey::Down: item_ = on_an_item && at + 1 != items.end() ? *(at + 1) : items.front(); break;
    case MenuKey::Up: item_ = on_an_item && at != items.begin() ? *(at - 1) : items.back(); break;
    default: break;
    }
    return {};
}

TrayMenuHandler::TrayMenuHandler(session::CommandSender commands) : commands_(std::move(commands)) {}

std::optional<session::UserInterfaceExit> TrayMenuHandler::handle(TrayMenuItem item) const {
    switch (item) {
    case TrayMenuItem::StartSession:
        commands_.send(session::command::Start{}); // a session that has ended needs no starting
        return std::nullopt;
    case TrayMenuItem::OpenSettings: return session::UserInterfaceExit::OpenSettings;
    case TrayMenuItem::Quit: return session::UserInterfaceExit::Quit;
    }
    std::unreachable();
}

} // namespace mirtel::ui
