/*
 * Cancels the session and flushes stdout before ending the process, because that last call does
 * not return.
 */
#include "display_loss.h"

#include <cstdio>
#include <utility>

namespace mirtel::ui_host {

DisplayLoss::DisplayLoss(session::CommandSender commands) : commands_(std::move(commands)) {}

void DisplayLoss::connection_lost() {
    commands_.send(session::command::Cancel{});
    std::fflush(stdout);
    x11::end_process_display_gone();
}

} // namespace mirtel::ui_host
