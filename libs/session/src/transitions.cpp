/*
 * Carries a request from the first recording to the shown answer. start_session() leads to
 * listening, whose finish() starts the transcription; transcribing::tick() stores the recognized
 * request and begins a look, and apply_guidance() turns guidance into the next activity. Failures
 * go through problem(), which keeps the record so that a retry can go on with it, while
 * end_session() clears it. Each function returns the next activity and leaves storing it to the
 * caller.
 */
#include "transitions.h"

#include "mirtel/session/spoken_text.h"
#include "mirtel/support/standard_error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace mirtel::session {

namespace {

using namespace std::chrono_literals;

constexpr Duration listening_limit = 30s;
constexpr std::size_t kept_levels = 20;
constexpr Duration pause_after_wait = 2s;
constexpr std::uint32_t waits_in_a_row_allowed = 4;
constexpr std::size_t steps_per_request = 25;

Activity show_step(Step step, Session& session) {
    // Numbered from completed steps, not given ones: after two completed steps and one click
    // outside the target, the next step is again number 3.
    std::uint32_t const step_number = session.record.completed_steps + 1;
    if (auto* click = std::get_if<ClickStep>(&step)) {
        session.speak(spoken_text::click_step(click->instruction, click->detail));
        return activity::ClickStepActivity{
            .press = std::nullopt,
            .last_pressed = std::nullopt,
            .step = std::move(*click),
            .shown_at = session.now(),
            .step_number = step_number,
        };
    }
    auto& manual = std::get<ManualStep>(step);
    transitions::speak_manual_step(manual, session);
    return activity::ManualStepActivity{.step = std::move(manual), .step_number = step_number};
}

Activity cannot_help(Session& session) {
    session.speak(spoken_text::cannot_help_text[session.language]);
    return activity::CannotHelp{};
}

} // namespace

namespace transitions {

Activity start_session(Session& session) {
    // Must come before the capture is stored, since a reset would drop the screenshot.
    session.record.reset();
    // Captured before anything else, so the first question shows the screen
    // as it was when the user asked. A failure is silent: the first look
    // captures again.
    if (auto screenshot = session.requirements.screen_capturer->capture())
        session.record.start_screenshot = std::move(*screenshot);
    return start_listening(session);
}

Activity start_listening(Session& session) {
    // Stopped before the microphone opens, so the helper's own voice does not run on into the
    // recording.
    session.stop_speech();
    auto recording = session.requirements.microphone->start_recording();
    if (!recording)
        return problem(retry::Listen{}, recording.error().message, session);
    return activity::Listening{.recording = std::move(*recording), .levels = {}, .started = session.now()};
}

Activity apply_guidance(Guidance guidance, Session& session) {
    SessionRecord& record = session.record;
    if (auto* step = std::get_if<Step>(&guidance)) {
        record.consecutive_waits = 0;
        // Counts every recorded outcome, including recovery steps and clicks outside the target,
        // so repeated misses also use up the limit: with 25 recorded, the next step is refused.
        if (record.steps.size() >= steps_per_request)
            return cannot_help(session);
        return show_step(std::move(*step), session);
    }
    if (auto* indication = std::get_if<Indication>(&guidance)) {
        record.consecutive_waits = 0;
        session.speak(spoken_text::indication(indication->text, indication->detail));
        return activity::IndicationActivity{
            .press = std::nullopt, .last_pressed = std::nullopt, .indication = std::move(*indication)};
    }
    if (std::holds_alternative<guidance::Wait>(guidance)) {
        ++record.consecutive_waits;
        record.pending_reason = QueryReason{query_reason::WaitOver{}};
        // Four waits in a row each lead to another pause; the fifth gives up. Any step or
        // indication in between sets the count back to zero.
        if (record.consecutive_waits > waits_in_a_row_allowed)
            return cannot_help(session);
        return activity::WaitingAfterWait{.deadline = session.now() + pause_after_wait};
    }
    if (auto* done = std::get_if<guidance::Done>(&guidance)) {
        // Without an announcement the session ends at once, and end_session() resets the whole
        // record, the wait count included.
        if (!done->announce)
            return end_session(session);
        record.consecutive_waits = 0;
        // Spoken before the message is moved into the activity below.
        session.speak(spoken_text::done_announcement(session.language, done->message));
        return activity::Finished{.message = std::move(done->message), .shown_at = session.now()};
    }
    record.consecutive_waits = 0;
    return cannot_help(session);
}

void speak_manual_step(ManualStep const& step, Session& session) {
    session.speak(spoken_text::manual_step(session.language, step.instruction, step.detail));
}

Activity problem(Retry retry, std::string_view error, Session& session) {
    support::write_diagnostic(error);
    session.speak(spoken_text::problem_text[session.language]);
    return activity::Problem{retry};
}

Activity end_session(Session& session) {
    session.stop_speech();
    session.record.reset();
    return activity::Idle{};
}

} // namespace transitions

namespace listening {

Activity tick(activity::Listening listening, Session& session) {
    Duration const t = session.now();
    listening.levels.push_back(listening.recording->level());
    // One level is added per tick and the oldest is dropped beyond 20, so the phase shows only the
    // latest stretch of sound.
    if (listening.levels.size() > kept_levels)
        listening.levels.erase(listening.levels.begin());
    if (t - listening.started < listening_limit)
        return listening;
    return finish(std::move(listening), session);
}

Activity finish(activity::Listening listening, Session& session) {
    RecordedAudio audio = listening.recording->finish();
    // Released only after finish() has handed over the audio, and before the transcription starts.
    listening.recording.reset();
    // An empty recording never reaches the recognizer; the user is told at once that nothing was
    // heard.
    if (audio.samples.empty()) {
        session.speak(spoken_text::misheard_text[session.language]);
        return activity::Misheard{};
    }
    return activity::Transcribing{session.requirements.speech_recognizer->transcribe(std::move(audio))};
}

} // namespace listening

namespace transcribing {

Activity tick(activity::Transcribing transcribing, Session& session) {
    // The result has three layers: whether an answer has arrived, whether the recognizer reported
    // an error, and whether the answer holds a request at all. Each is checked before the next is
    // opened.
    auto polled = transcribing.pending.try_receive();
    if (!polled) {
        // Empty only means not yet, so the same activity is polled again on the next tick; any
        // other status means no answer will come.
        if (polled.error() == PendingStatus::Empty)
            return transcribing;
        return transitions::problem(retry::Listen{}, "the speech recognizer stopped without an answer", session);
    }
    if (!*polled)
        return transitions::problem(retry::Listen{}, polled->error().message, session);
    if (!**polled) {
        session.speak(spoken_text::misheard_text[session.language]);
        return activity::Misheard{};
    }
    // Stored before the look begins, because the Thinking phase reads the request text from the
    // record.
    session.record.request = std::move(**polled);
    return looking::begin(false, session);
}

} // namespace transcribing

} // namespace mirtel::session
