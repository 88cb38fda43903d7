#pragma once

#include "mirtel/configuration/configuration_file.h"
#include "mirtel/session/command.h"
#include "mirtel/session/phase.h"
#include "mirtel/session/published_state.h"

#include <optional>

namespace mirtel::ui {

// One event of the registered key combination.
enum class ShortcutEvent {
    Pressed,
    Released,
};

// What an event of the shortcut asks of the session in `phase`; nothing for
// a release in press mode. Push-to-talk starts on the press and stops
// listening on the release, whatever the phase; press mode starts on one
// press and stops listening on the next.
std::optional<session::Command> shortcut_command(configuration::ShortcutMode mode, ShortcutEvent event,
                                                 session::Phase const& phase);

// Turns the shortcut's events into commands. Called on the shortcut
// listener's thread; it only copies the published state and sends.
class ShortcutHandler {
public:
    ShortcutHandler(configuration::ShortcutMode mode, session::PublishedState published,
                    session::CommandSender commands);

    void handle(ShortcutEvent event) const;

private:
    configuration::ShortcutMode mode_;
    session::PublishedState published_;
    session::CommandSender commands_;
};

} // namespace mirtel::ui
