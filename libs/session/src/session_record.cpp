/*
 * Records the outcome of each given step, counts the completed ones and notes the outcome as the
 * pending reason for a query.
 */
#include "mirtel/session/session_record.h"

#include <utility>

namespace mirtel::session {

namespace {

bool is_recovery(Step const& step) {
    return std::visit([](auto const& shown) { return shown.recovery; }, step);
}

} // namespace

void SessionRecord::reset() {
    *this = SessionRecord{};
}

void SessionRecord::record_outcome(Step step, StepOutcome outcome) {
    // Checked before the step is moved away below. An outside click or a recovery step enters the
    // history without raising the count, so the step shown next keeps the same number.
    if (outcome != StepOutcome::ClickedOutsideTarget && !is_recovery(step))
        ++completed_steps;
    steps.push_back(GivenStep{std::move(step), outcome});
    pending_reason = QueryReason{outcome};
}

} // namespace mirtel::session
