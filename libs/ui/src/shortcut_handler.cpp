/*
 * Turns a press or release of the shortcut into a session command. The handler reads the current
 * phase at each event, lets shortcut_command choose from its arguments alone, and sends the choice
 * if there is one.
 */
#include "mirtel/ui/shortcut_handler.h"

#include <utility>
#include <variant>

namespace mirtel::ui {

std::optional<session::Command> shortcut_command(configuration::ShortcutMode mode, ShortcutEvent event,
                                                 session::Phase const& phase) {
    switch (mode) {
    case configuration::ShortcutMode::PushToTalk:
        // The press starts and the release stops, whatever the phase is.
        if (event == ShortcutEvent::Pressed)
            return session::command::Start{};
        return session::command::StopListening{};
    case configuration::ShortcutMode::Press:
        // Each press toggles here, so a release must do nothing; it would otherwise stop the
        // listening that its own press began.
        if (event == ShortcutEvent::Released)
            return std::nullopt;
        if (std::holds_alternative<session::phase::Listening>(phase))
            return session::command::StopListening{};
        return session::command::Start{};
    }
    std::unreachable();
}

ShortcutHandler::ShortcutHandler(configuration::ShortcutMode mode, session::PublishedState published,
                                 session::CommandSender commands)
    : mode_(mode), published_(std::move(published)), commands_(std::move(commands)) {}

void ShortcutHandler::handle(ShortcutEvent event) const {
    session::Phase const phase = published_.current().phase;
    if (std::optional<session::Command> command = shortcut_command(mode_, event, phase))
        commands_.send(std::move(*command)); // a session that has ended takes no more commands
}

} // namespace mirtel::ui
