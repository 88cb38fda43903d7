#pragma once

#include "mirtel/session/command.h"
#include "mirtel/x11/connection_loss.h"

namespace mirtel::ui_host {

// What the helper makes of its display going away (the X server ended, or
// the session logged out), for the main loop's connection and the
// shortcut's alike: nothing can be shown any more, so the helper cancels the
// session as Quit does and ends as every mode does then
// (x11::end_process_display_gone: one line, status 1, the first thread to
// notice ending it). The screen capturer and the pointer observer keep their
// own connections and fail their calls instead.
class DisplayLoss final : public x11::ConnectionLoss {
public:
    explicit DisplayLoss(session::CommandSender commands);

    [[noreturn]] void connection_lost() override;

private:
    session::CommandSender commands_;
};

} // namespace mirtel::ui_host
