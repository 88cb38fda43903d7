/*
 * Hands out prepared answers from one queue: push_guidance() appends, and request_guidance() of
 * any conversation takes the front one. The model, its copies and its conversations own the same
 * Script through shared_ptr, so a conversation stays usable after the model is gone.
 */
#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"

#include <deque>
#include <mutex>
#include <utility>

namespace mirtel::scripted_guidance_model {

using Answer = session::RequirementResult<session::Guidance>;

struct ScriptedGuidanceModel::Script {
    std::mutex mutex;
    std::deque<session::Guidance> answers; // shared by every conversation
};

ScriptedGuidanceModel::ScriptedGuidanceModel(session::Duration delay)
    : script_(std::make_shared<Script>()), delay_(delay) {}

ScriptedGuidanceModel ScriptedGuidanceModel::with_delay(session::Duration delay) {
    return ScriptedGuidanceModel(delay);
}

void ScriptedGuidanceModel::push_guidance(session::Guidance guidance) {
    std::lock_guard lock(script_->mutex);
    script_->answers.push_back(std::move(guidance));
}

std::unique_ptr<session::GuidanceConversation> ScriptedGuidanceModel::start_conversation() {
    return std::make_unique<ScriptedGuidanceConversation>(script_, delay_);
}

ScriptedGuidanceConversation::ScriptedGuidanceConversation(std::shared_ptr<ScriptedGuidanceModel::Script> script,
                                                           session::Duration delay)
    : script_(std::move(script)), delay_(delay) {}

session::Pending<Answer> ScriptedGuidanceConversation::request_guidance(session::GuidanceQuery /*query*/) {
    // Remains the answer when the queue is empty.
    Answer answer = std::unexpected(session::RequirementError{"the scripted guidance model has no more answers"});
    {
        // The lock covers only the choice of the answer, not its delayed delivery, so a pending
        // answer does not hold up push_guidance().
        std::lock_guard lock(script_->mutex);
        if (!script_->answers.empty()) {
            answer = std::move(script_->answers.front());
            // The front was just moved from, so it must go before the lock is released.
            script_->answers.pop_front();
        }
    }
    return session::Pending<Answer>::after(delay_, std::move(answer));
}

} // namespace mirtel::scripted_guidance_model
