#include "transitions.h"

#include "mirtel/session/spoken_text.h"

#include <chrono>
#include <optional>
#include <utility>

namespace mirtel::session::shown_steps {

namespace {

using namespace std::chrono_literals;

// An instruction not acted upon is spoken again after this long.
constexpr Duration repeat_after = 25s;
constexpr Duration done_shown_for = 2s;

// Follows the left button from sample to sample and gives the position of
// the press when its release is seen. A press that began before the step
// was shown never counts: the first sample only records the button state.
std::optional<PressPosition> completed_click(std::optional<PressPosition>& press, std::optional<bool>& last_pressed,
                                             PointerSample const& sample) {
    if (!last_pressed) {
        last_pressed = sample.pressed;
        return std::nullopt;
    }
    bool const was_pressed = std::exchange(*last_pressed, sample.pressed);
    if (sample.pressed && !was_pressed)
        press = PressPosition{sample.x, sample.y};
    else if (!sample.pressed && was_pressed)
        return std::exchange(press, std::nullopt);
    return std::nullopt;
}

// Samples the pointer and follows the button; gives a completed click that
// did not land on the helper. The frame comes first, so a target under the
// helper cannot be clicked through it. A pointer that cannot be read changes
// nothing and is not reported.
std::optional<PressPosition> click_beside_helper(std::optional<PressPosition>& press, std::optional<bool>& last_pressed,
                                                 Session& session) {
    auto const sample = session.requirements.pointer_observer->pointer();
    if (!sample)
        return std::nullopt;
    auto const click = completed_click(press, last_pressed, *sample);
    auto const& frame = session.helper_frame;
    if (click && frame && frame->contains(click->x, click->y))
        return std::nullopt;
    return click;
}

// After a recorded outcome: a step that completes the request ends the
// session, any other waits for the screen to settle.
Activity after_outcome(bool completes_request, Session& session) {
    if (completes_request)
        return transitions::end_session(session);
    return checking::begin(session);
}

} // namespace

Activity repeat(activity::ClickStepActivity shown, Session& session) {
    session.speak(spoken_text::click_step(shown.step.instruction, shown.step.detail));
    shown.shown_at = session.now();
    return shown;
}

Activity tick_click_step(activity::ClickStepActivity shown, Session& session) {
    if (session.now() - shown.shown_at >= repeat_after)
        return repeat(std::move(shown), session);
    // The position of the press is what is judged.
    auto const click = click_beside_helper(shown.press, shown.last_pressed, session);
    if (!click)
        return shown;
    bool const inside = shown.step.target.contains(click->x, click->y);
    bool const completes_request = inside && shown.step.completes_request;
    session.record.record_outcome(Step{std::move(shown.step)},
                                  inside ? StepOutcome::ClickedInsideTarget : StepOutcome::ClickedOutsideTarget);
    return after_outcome(completes_request, session);
}

Activity tick_indication(activity::IndicationActivity shown, Session& session) {
    // Any click beside the helper ends it, on the target or not.
    if (!click_beside_helper(shown.press, shown.last_pressed, session))
        return shown;
    return transitions::end_session(session);
}

Activity press_next(activity::ManualStepActivity shown, Session& session) {
    bool const completes_request = shown.step.completes_request;
    session.record.record_outcome(Step{std::move(shown.step)}, StepOutcome::PressedNext);
    return after_outcome(completes_request, session);
}

Activity tick_finished(activity::Finished finished, Session& session) {
    if (session.now() - finished.shown_at < done_shown_for)
        return finished;
    // Speech is left alone: an announcement longer than the display plays
    // to its end.
    session.record.reset();
    return activity::Idle{};
}

} // namespace mirtel::session::shown_steps
