#include "display_loss.h"

#include "mirtel/support/standard_error.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace mirtel::ui_host {

DisplayLoss::DisplayLoss(session::CommandSender commands) : commands_(std::move(commands)) {}

void DisplayLoss::connection_lost() {
    std::call_once(ending_, [this] {
        support::write_diagnostic("the display went away");
        commands_.send(session::command::Cancel{});
        std::fflush(stdout);
        // Not exit(): destructors and exit handlers would call into Xlib and
        // Mesa, whose state the broken connection has left unusable.
        _exit(EXIT_FAILURE);
    });
    // Another thread is ending the process: wait for it.
    for (;;)
        pause();
}

} // namespace mirtel::ui_host
