#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/requirement_interfaces.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace mirtel::scripted_guidance_model {

// A guidance model that answers every question with the next prepared
// answer, whatever was asked, and keeps the questions. A handle on a script
// shared by its copies and its conversations; one lock serialises them.
class ScriptedGuidanceModel final : public session::GuidanceModel {
public:
    // The answers and the questions, behind one lock.
    struct Script;

    // Every answer arrives `delay` after the question (at once for zero).
    static ScriptedGuidanceModel with_delay(session::Duration delay);

    void push_guidance(session::Guidance guidance);
    // The questions each conversation received, in the order the
    // conversations were opened.
    std::vector<std::vector<session::GuidanceQuery>> queries() const;

    std::unique_ptr<session::GuidanceConversation> start_conversation() override;

private:
    explicit ScriptedGuidanceModel(session::Duration delay);

    std::shared_ptr<Script> script_;
    session::Duration delay_;
};

class ScriptedGuidanceConversation final : public session::GuidanceConversation {
public:
    ScriptedGuidanceConversation(std::size_t index, std::shared_ptr<ScriptedGuidanceModel::Script> script,
                                 session::Duration delay);

    // Keeps the query and takes the model's next answer; an error once the
    // answers have run out. Decided when asked; a worker that holds only the
    // answer delivers it after the delay.
    session::Pending<session::RequirementResult<session::Guidance>>
    request_guidance(session::GuidanceQuery query) override;

private:
    std::size_t index_;
    std::shared_ptr<ScriptedGuidanceModel::Script> script_;
    session::Duration delay_;
};

} // namespace mirtel::scripted_guidance_model
