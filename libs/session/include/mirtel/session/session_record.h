#pragma once

#include "mirtel/session/guidance_types.h"
#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/session/screenshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mirtel::session {

// What the current request has produced so far. Kept when a session stops
// at Misheard, CannotHelp or Problem, so a retry continues the same request
// and conversation; reset at every start and every end of a session.
struct SessionRecord {
    std::optional<Request> request;
    std::vector<GivenStep> steps; // in the order the outcomes were recorded
    // The screen when the session started; taken by the first look.
    std::optional<Screenshot> start_screenshot;
    // Opened at the first question of the request, used for every later one.
    std::unique_ptr<GuidanceConversation> conversation;
    // The reason the next question carries when it is not the first one.
    std::optional<QueryReason> pending_reason;
    std::uint32_t completed_steps = 0; // steps that count as progress
    std::uint32_t consecutive_waits = 0;

    // Everything back to absent, empty or 0; the conversation, the
    // screenshot and the steps are destroyed.
    void reset();

    // Counts the step unless it was clicked beside its target or repairs a
    // wrong turn, keeps it, and makes the outcome the next question's reason.
    void record_outcome(Step step, StepOutcome outcome);
};

} // namespace mirtel::session
