#pragma once

#include "mirtel/session/screen_rect.h"
#include "mirtel/support/channel.h"

#include <utility>
#include <variant>

namespace mirtel::session {

// What the user interface asks of the session.
namespace command {
struct Start {
    bool operator==(Start const&) const = default;
};
struct StopListening {
    bool operator==(StopListening const&) const = default;
};
struct Cancel {
    bool operator==(Cancel const&) const = default;
};
struct Retry {
    bool operator==(Retry const&) const = default;
};
struct Repeat {
    bool operator==(Repeat const&) const = default;
};
struct Next {
    bool operator==(Next const&) const = default;
};
struct Close {
    bool operator==(Close const&) const = default;
};
// The area the helper's panel (and the mascot beside it) covers, in pixels
// of the primary display.
struct HelperFrame {
    ScreenRect rect;

    bool operator==(HelperFrame const&) const = default;
};
} // namespace command

using Command = std::variant<command::Start, command::StopListening, command::Cancel, command::Retry, command::Repeat,
                             command::Next, command::Close, command::HelperFrame>;

// The overlay, the menu and the shortcut hold sending ends; the session
// thread holds the one receiving end and ends when every sender is gone.
using CommandSender = support::Sender<Command>;
using CommandReceiver = support::Receiver<Command>;

inline std::pair<CommandSender, CommandReceiver> make_command_channel() {
    return support::make_channel<Command>();
}

} // namespace mirtel::session
