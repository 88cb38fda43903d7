/*
 * Turns a look at the screen into a question for the guidance model, and the answer into the next
 * activity. A look captures at once, or after hiding_time in WaitingToLook when a capture would
 * show the helper; the screenshot then goes through ask into AwaitingGuidance, which is polled
 * each tick. Failures become a problem whose retry::Look keeps the same again flag, so a retry
 * resumes the same kind of look.
 */
#include "transitions.h"

#include <string>
#include <utility>

namespace mirtel::session::looking {

namespace {

QueryReason reason_for_question(Session const& session) {
    if (session.record.pending_reason)
        return *session.record.pending_reason;
    // The helper looks only after it heard the request, so it is there.
    std::string request = session.record.request ? session.record.request->text : std::string();
    return query_reason::Request{.request = std::move(request), .computer_notes = session.computer_notes};
}

} // namespace

Activity begin(bool again, Session& session) {
    if (!again && session.record.start_screenshot) {
        // Moving from the optional leaves it engaged, so without the reset a retried first look
        // would send the emptied screenshot instead of capturing afresh.
        Screenshot screenshot = std::move(*session.record.start_screenshot);
        session.record.start_screenshot.reset();
        return ask(false, std::move(screenshot), session);
    }
    if (session.requirements.screen_capturer->shows_helper())
        return activity::WaitingToLook{.deadline = session.now() + hiding_time, .again = again};
    return capture(again, session);
}

Activity capture(bool again, Session& session) {
    auto screenshot = session.requirements.screen_capturer->capture();
    if (!screenshot)
        return transitions::problem(retry::Look{again}, screenshot.error().message, session);
    return ask(again, std::move(*screenshot), session);
}

Activity ask(bool again, Screenshot screenshot, Session& session) {
    // The pending reason stays: a question repeated after a failure carries
    // it again.
    QueryReason reason = reason_for_question(session);
    SessionRecord& record = session.record;
    if (!record.conversation)
        record.conversation = session.requirements.guidance_model->start_conversation();
    auto pending = record.conversation->request_guidance(
        GuidanceQuery{.reason = std::move(reason), .screenshot = std::move(screenshot)});
    return activity::AwaitingGuidance{.pending = std::move(pending), .again = again};
}

Activity advance_awaiting_guidance(activity::AwaitingGuidance awaiting, Session& session) {
    auto polled = awaiting.pending.try_receive();
    if (!polled) {
        if (polled.error() == PendingStatus::Empty)
            return awaiting;
        return transitions::problem(retry::Look{awaiting.again}, "the guidance model stopped without an answer",
                                    session);
    }
    // Failure has two layers: the poll's own error above means no value came, while a delivered
    // value can itself hold a RequirementError.
    if (!*polled)
        return transitions::problem(retry::Look{awaiting.again}, polled->error().message, session);
    return transitions::apply_guidance(std::move(**polled), session);
}

Activity tick_waiting_to_look(activity::WaitingToLook waiting, Session& session) {
    if (session.now() < waiting.deadline)
        return waiting;
    return capture(waiting.again, session);
}

Activity tick_waiting_after_wait(activity::WaitingAfterWait waiting, Session& session) {
    if (session.now() < waiting.deadline)
        return waiting;
    // Asked only once the wait is over, so hiding adds hiding_time on top of it;
    // tick_waiting_to_look then captures without asking again.
    if (session.requirements.screen_capturer->shows_helper())
        return activity::WaitingToLook{.deadline = session.now() + hiding_time, .again = true};
    return capture(true, session);
}

} // namespace mirtel::session::looking
