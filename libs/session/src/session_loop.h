#pragma once

#include "mirtel/session/command.h"
#include "mirtel/session/published_state.h"
#include "mirtel/session/session.h"
#include "mirtel/support/result.h"

#include <chrono>

namespace mirtel::session {

// How the session thread waits between two rounds of its loop. The real
// waits sleep; the tests' ones count and script the waiting instead.
class LoopWaits {
public:
    virtual ~LoopWaits() = default;

    // The pause after each tick while something is under way.
    virtual void pause(std::chrono::milliseconds length) = 0;

    // While the helper is at rest: the next command, however long it takes
    // to come, or Disconnected once every sender is gone.
    virtual support::Expected<Command, support::ReceiveStatus> next_command(CommandReceiver& commands) = 0;
};

// The pause between ticks.
inline constexpr std::chrono::milliseconds tick_pause{15};

// The loop of run_session, waiting through `waits`; returns when the
// command channel has disconnected.
void run_session_loop(Session& session, CommandReceiver& commands, PublishedState& published, LoopWaits& waits);

} // namespace mirtel::session
