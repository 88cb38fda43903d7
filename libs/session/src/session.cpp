/*
 * Turns commands and ticks into changes of the current activity and derives the visible state from
 * it. The members handle() and advance() take the activity out of the session, pass it by value to
 * the free function of the same name and store what comes back. Those free functions choose by
 * command or by activity type and leave most of the work to the transitions, listening,
 * transcribing, looking, checking and shown_steps functions. What must outlive one activity, such
 * as the request and the completed steps, lies in session.record, which ending a session resets.
 */
#include "mirtel/session/session.h"

#include "transitions.h"

#include "mirtel/session/spoken_text.h"
#include "mirtel/support/overloaded.h"

#include <string>
#include <utility>

namespace mirtel::session {

namespace {

using support::Overloaded;

std::string request_text(SessionRecord const& record) {
    return record.request ? record.request->text : std::string();
}

Phase phase_of(Activity const& activity, Session& session) {
    return std::visit(
        Overloaded{
            [](activity::Idle const&) -> Phase { return phase::Idle{}; },
            [](activity::Listening const& listening) -> Phase { return phase::Listening{listening.levels}; },
            [](activity::Transcribing const&) -> Phase { return phase::Transcribing{}; },
            [](activity::Misheard const&) -> Phase { return phase::Misheard{}; },
            [&](activity::AwaitingGuidance const& awaiting) -> Phase {
                // A repeated look shows LookingAgain; the request text appears only for a look
                // that is not a repeat.
                if (awaiting.again)
                    return phase::LookingAgain{};
                return phase::Thinking{request_text(session.record)};
            },
            [](activity::ClickStepActivity const& shown) -> Phase {
                return phase::ClickStep{shown.step, shown.step_number};
            },
            [](activity::ManualStepActivity const& shown) -> Phase {
                return phase::ManualStep{shown.step, shown.step_number};
            },
            [](activity::IndicationActivity const& shown) -> Phase { return phase::Indication{shown.indication}; },
            [](activity::WaitingToLook const&) -> Phase { return phase::Hidden{}; },
            [&](activity::Checking const&) -> Phase {
                // When captures would contain the helper it stays hidden during the check;
                // otherwise it can remain on screen and show that it is looking again.
                if (session.requirements.screen_capturer->shows_helper())
                    return phase::Hidden{};
                return phase::LookingAgain{};
            },
            [](activity::WaitingAfterWait const&) -> Phase { return phase::LookingAgain{}; },
            [](activity::Finished const& finished) -> Phase { return phase::Done{finished.message}; },
            [](activity::CannotHelp const&) -> Phase { return phase::CannotHelp{}; },
            [](activity::Problem const&) -> Phase { return phase::Problem{}; },
        },
        activity);
}

SpeechState speech_of(Session& session) {
    SpeechSynthesizer* const synthesizer = session.requirements.speech_synthesizer.get();
    if (!synthesizer)
        return SpeechState::Off;
    // Asked afresh on every call, so the end of speech changes the state even when the activity
    // stays the same.
    return synthesizer->is_speaking() ? SpeechState::Speaking : SpeechState::Silent;
}

// Shared by on_start() and on_retry(). A Problem whose retry is a look gives false, so Start
// leaves it as it is and only Retry acts on it.
bool listens_again_on_start_or_retry(Activity const& activity) {
    if (std::holds_alternative<activity::Misheard>(activity))
        return true;
    auto const* problem = std::get_if<activity::Problem>(&activity);
    return problem && std::holds_alternative<retry::Listen>(problem->retry);
}

// Start begins a session only from Idle; after Misheard or a problem while
// listening it listens again within the same request. Anywhere else a
// finished or failed session must be closed, cancelled or retried first.
Activity on_start(Activity activity, Session& session) {
    if (std::holds_alternative<activity::Idle>(activity))
        return transitions::start_session(session);
    // start_listening() does not reset the record as start_session() does, so a screenshot still
    // stored there from the start is kept.
    if (listens_again_on_start_or_retry(activity))
        return transitions::start_listening(session);
    return activity;
}

Activity on_retry(Activity activity, Session& session) {
    if (listens_again_on_start_or_retry(activity))
        return transitions::start_listening(session);
    // The stored flag is handed back, so a repeated look is retried as a repeated look. In an
    // activity with nothing to retry the command changes nothing.
    if (auto const* problem = std::get_if<activity::Problem>(&activity))
        if (auto const* look = std::get_if<retry::Look>(&problem->retry))
            return looking::begin(look->again, session);
    return activity;
}

Activity on_repeat(Activity activity, Session& session) {
    // A click step goes through shown_steps::repeat() because its automatic repeat must count from
    // now; the other two have no such timer, so they are only spoken again and returned unchanged.
    if (auto* click = std::get_if<activity::ClickStepActivity>(&activity))
        return shown_steps::repeat(std::move(*click), session);
    if (auto const* manual = std::get_if<activity::ManualStepActivity>(&activity))
        transitions::speak_manual_step(manual->step, session);
    else if (auto const* shown = std::get_if<activity::IndicationActivity>(&activity))
        session.speak(spoken_text::indication(shown->indication.text, shown->indication.detail));
    return activity;
}

// Close is ignored in all other activities: a click or manual step, a recording or a running look
// can be ended early only by Cancel.
bool is_closable(Activity const& activity) {
    return std::holds_alternative<activity::IndicationActivity>(activity) ||
           std::holds_alternative<activity::Finished>(activity) ||
           std::holds_alternative<activity::CannotHelp>(activity) ||
           std::holds_alternative<activity::Problem>(activity);
}

} // namespace

Session::Session(Requirements requirements_, std::string computer_notes_, configuration::Language language_)
    : requirements(std::move(requirements_)), computer_notes(std::move(computer_notes_)), language(language_) {}

State Session::state() {
    return State{.phase = phase_of(activity, *this), .speech = speech_of(*this)};
}

void Session::handle(Command const& command) {
    // While the transition runs the member holds Idle, and the result then overwrites it, so a
    // transition must return its new activity rather than assign it to the session. The qualified
    // name is needed because the member function hides the free one.
    activity = session::handle(std::exchange(activity, activity::Idle{}), command, *this);
}

void Session::advance() {
    activity = session::advance(std::exchange(activity, activity::Idle{}), *this);
}

Duration Session::now() {
    return requirements.clock->now();
}

void Session::speak(std::string_view text) {
    // Speech is optional: without a synthesizer this does nothing, so callers need no check of
    // their own.
    if (requirements.speech_synthesizer)
        requirements.speech_synthesizer->speak(text);
}

void Session::stop_speech() {
    if (requirements.speech_synthesizer)
        requirements.speech_synthesizer->stop();
}

Activity handle(Activity activity, Command const& command, Session& session) {
    return std::visit(Overloaded{
                          [&](command::Start) { return on_start(std::move(activity), session); },
                          [&](command::StopListening) -> Activity {
                              // A StopListening that comes after the time limit has already ended
                              // the recording finds another activity here and is ignored.
                              if (auto* listening = std::get_if<activity::Listening>(&activity))
                                  return listening::finish(std::move(*listening), session);
                              // The lambda captures the activity by reference, so a plain return
                              // would copy it; std::move hands it back without a copy.
                              return std::move(activity);
                          },
                          [&](command::Cancel) -> Activity {
                              // In Idle not even speech is stopped, so a done announcement that
                              // outlasts its display plays on despite a Cancel.
                              if (std::holds_alternative<activity::Idle>(activity))
                                  return std::move(activity);
                              // The old activity is destroyed on return, after speech stopped
                              // and the record was reset.
                              return transitions::end_session(session);
                          },
                          [&](command::Retry) { return on_retry(std::move(activity), session); },
                          [&](command::Repeat) { return on_repeat(std::move(activity), session); },
                          [&](command::Next) -> Activity {
                              // Only a manual step is ended by Next; a click step waits for a real
                              // click.
                              if (auto* manual = std::get_if<activity::ManualStepActivity>(&activity))
                                  return shown_steps::press_next(std::move(*manual), session);
                              return std::move(activity);
                          },
                          [&](command::Close) -> Activity {
                              if (is_closable(activity))
                                  return transitions::end_session(session);
                              return std::move(activity);
                          },
                          [&](command::HelperFrame const& frame) -> Activity {
                              // Stored in every activity, and in the session rather than the
                              // record, so a reset does not lose it. The click tests of the shown
                              // steps read it to ignore clicks on the helper.
                              session.helper_frame = frame.rect;
                              return std::move(activity);
                          },
                      },
                      command);
}

Activity advance(Activity activity, Session& session) {
    // Overload resolution prefers the lambdas that name a type to the generic last one. A new
    // activity that needs ticks must therefore get its own lambda; without one it still compiles,
    // but stays unchanged until a command comes.
    return std::visit(
        Overloaded{
            [&](activity::Listening&& listening) { return listening::tick(std::move(listening), session); },
            [&](activity::Transcribing&& transcribing) { return transcribing::tick(std::move(transcribing), session); },
            [&](activity::AwaitingGuidance&& awaiting) {
                return looking::advance_awaiting_guidance(std::move(awaiting), session);
            },
            [&](activity::ClickStepActivity&& shown) {
                return shown_steps::tick_click_step(std::move(shown), session);
            },
            [&](activity::IndicationActivity&& shown) {
                return shown_steps::tick_indication(std::move(shown), session);
            },
            [&](activity::WaitingToLook&& waiting) { return looking::tick_waiting_to_look(waiting, session); },
            [&](activity::Checking&& checking) { return checking::tick(std::move(checking), session); },
            [&](activity::WaitingAfterWait&& waiting) { return looking::tick_waiting_after_wait(waiting, session); },
            [&](activity::Finished&& finished) { return shown_steps::tick_finished(std::move(finished), session); },
            // Idle, Misheard, ManualStepActivity, CannotHelp and Problem wait
            // for a command.
            [](auto&& waiting) -> Activity { return std::move(waiting); },
        },
        std::move(activity));
}

} // namespace mirtel::session
