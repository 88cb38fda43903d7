#pragma once

#include "mirtel/session/command.h"
#include "mirtel/session/published_state.h"
#include "mirtel/session/session.h"

namespace mirtel::session {

// The body of the session thread. Every waiting command is handled at once;
// only when none is waiting the activity advances by one tick, the state is
// published if it changed, and the thread sleeps 15 ms. While the helper is
// idle and silent it sleeps instead until the next command comes, which it
// handles at once. Returns when every sending end of the command channel
// has been destroyed; the session and everything it owns go with it (a
// running recording stops, pending answers are abandoned).
void run_session(Session session, CommandReceiver commands, PublishedState published);

} // namespace mirtel::session
