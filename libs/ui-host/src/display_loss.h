#pragma once

#include "mirtel/session/command.h"
#include "mirtel/x11/display.h"

#include <mutex>

namespace mirtel::ui_host {

// What the helper makes of its display going away (the X server ended, or
// the session logged out), for the main loop's connection and the
// shortcut's alike: nothing can be shown any more, so the helper ends, once.
// The first thread to notice writes "mirtel: the display went away",
// cancels the session as Quit does, and ends the process with status 1
// without touching the connection again; a thread that notices later waits
// for that end. The screen capturer and the pointer observer keep their own
// connections and fail their calls instead.
class DisplayLoss final : public x11::ConnectionLoss {
public:
    explicit DisplayLoss(session::CommandSender commands);

    [[noreturn]] void connection_lost() override;

private:
    session::CommandSender commands_;
    std::once_flag ending_;
};

} // namespace mirtel::ui_host
