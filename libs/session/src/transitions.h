#pragma once

// The session's transitions, shared by the command and tick dispatch. All of
// them run on the session thread and never read Session::activity: the
// current activity is handed in by value where it is needed.

#include "mirtel/session/session.h"

#include <chrono>
#include <string_view>

namespace mirtel::session {

// How long the helper stays hidden before a capture that would show it.
inline constexpr Duration hiding_time = std::chrono::milliseconds(300);

namespace transitions {
// Resets the record, captures the screen as it is when the user asks, then
// listens.
Activity start_session(Session& session);
// Stops speech and starts a recording; the record is kept.
Activity start_listening(Session& session);
Activity apply_guidance(Guidance guidance, Session& session);
void speak_manual_step(ManualStep const& step, Session& session);
// Reports the error on standard error, speaks the problem text.
Activity problem(Retry retry, std::string_view error, Session& session);
// Stops speech, resets the record, Idle.
Activity end_session(Session& session);
} // namespace transitions

namespace listening {
Activity tick(activity::Listening listening, Session& session);
Activity finish(activity::Listening listening, Session& session);
} // namespace listening

namespace transcribing {
Activity tick(activity::Transcribing transcribing, Session& session);
} // namespace transcribing

namespace looking {
// Looks at the screen for a question: the start screenshot for the first
// one when there is one, otherwise a fresh capture (after hiding the helper
// when captures show it).
Activity begin(bool again, Session& session);
Activity capture(bool again, Session& session);
Activity ask(bool again, Screenshot screenshot, Session& session);
Activity advance_awaiting_guidance(activity::AwaitingGuidance awaiting, Session& session);
Activity tick_waiting_to_look(activity::WaitingToLook waiting, Session& session);
Activity tick_waiting_after_wait(activity::WaitingAfterWait waiting, Session& session);
} // namespace looking

namespace checking {
// Starts watching the screen settle after a step outcome.
Activity begin(Session& session);
Activity tick(activity::Checking checking, Session& session);
} // namespace checking

namespace shown_steps {
Activity repeat(activity::ClickStepActivity shown, Session& session);
Activity tick_click_step(activity::ClickStepActivity shown, Session& session);
Activity tick_indication(activity::IndicationActivity shown, Session& session);
Activity press_next(activity::ManualStepActivity shown, Session& session);
Activity tick_finished(activity::Finished finished, Session& session);
} // namespace shown_steps

} // namespace mirtel::session
