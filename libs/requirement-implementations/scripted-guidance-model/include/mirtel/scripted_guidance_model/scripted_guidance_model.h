#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/requirement_interfaces.h"

#include <memory>

namespace mirtel::scripted_guidance_model {

// A guidance model that answers every question with the next prepared
// answer, whatever was asked, and keeps nothing of the question: each one
// carries a whole screenshot (8 MB at 1920 × 1080), and the demonstration
// asks four a request for as long as it runs. A test that reads the
// questions records them itself, around the model. A handle on a script
// shared by its copies and its conversations; one lock serialises them, so
// any thread may push answers while the session thread asks.
class ScriptedGuidanceModel final : public session::GuidanceModel {
public:
    // The answers, behind one lock.
    struct Script;

    // Every answer arrives `delay` after the question (at once for zero).
    static ScriptedGuidanceModel with_delay(session::Duration delay);

    void push_guidance(session::Guidance guidance);

    std::unique_ptr<session::GuidanceConversation> start_conversation() override;

private:
    explicit ScriptedGuidanceModel(session::Duration delay);

    std::shared_ptr<Script> script_;
    session::Duration delay_;
};

class ScriptedGuidanceConversation final : public session::GuidanceConversation {
public:
    ScriptedGuidanceConversation(std::shared_ptr<ScriptedGuidanceModel::Script> script, session::Duration delay);

    // Takes the model's next answer, whoever asks; an error once the answers
    // have run out. Decided when asked; a worker that holds only the answer
    // delivers it after the delay.
    session::Pending<session::RequirementResult<session::Guidance>>
    request_guidance(session::GuidanceQuery query) override;

private:
    std::shared_ptr<ScriptedGuidanceModel::Script> script_;
    session::Duration delay_;
};

} // namespace mirtel::scripted_guidance_model
