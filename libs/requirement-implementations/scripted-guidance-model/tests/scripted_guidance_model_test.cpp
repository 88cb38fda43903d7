#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"

#include "pending_polling.h"

#include <gtest/gtest.h>

#include <chrono>

namespace mirtel::scripted_guidance_model {
namespace {

using namespace std::chrono_literals;
using Answer = session::RequirementResult<session::Guidance>;

// A zero delay answers at once.
Answer answer_now(session::Pending<Answer> pending) {
    auto polled = pending.try_receive();
    return polled ? std::move(*polled) : Answer(std::unexpected(session::RequirementError{"not yet"}));
}

session::GuidanceQuery query(session::QueryReason reason) {
    return session::GuidanceQuery{.reason = std::move(reason), .screenshot = {}};
}

TEST(ScriptedGuidanceModel, ConversationsShareTheAnswersAndKeepTheirOwnQueries) {
    auto builder = ScriptedGuidanceModel::with_delay(0s);
    builder.push_guidance(session::guidance::Wait{});
    builder.push_guidance(session::guidance::CannotHelp{});
    ScriptedGuidanceModel session_handle = builder;

    auto first = session_handle.start_conversation();
    auto second = session_handle.start_conversation();
    EXPECT_EQ(answer_now(second->request_guidance(query(session::StepOutcome::PressedNext))),
              Answer(session::guidance::Wait{}));
    EXPECT_EQ(answer_now(first->request_guidance(query(session::query_reason::WaitOver{}))),
              Answer(session::guidance::CannotHelp{}));
    EXPECT_EQ(answer_now(first->request_guidance(query(session::query_reason::WaitOver{}))),
              Answer(std::unexpected(session::RequirementError{"the scripted guidance model has no more answers"})));

    auto const queries = builder.queries();
    ASSERT_EQ(queries.size(), 2u);
    ASSERT_EQ(queries[0].size(), 2u);
    ASSERT_EQ(queries[1].size(), 1u);
    EXPECT_EQ(queries[0][0].reason, session::QueryReason(session::query_reason::WaitOver{}));
    EXPECT_EQ(queries[1][0].reason, session::QueryReason(session::StepOutcome::PressedNext));
}

TEST(ScriptedGuidanceModel, DelayedAnswerIsTheOneDecidedWhenAsked) {
    auto model = ScriptedGuidanceModel::with_delay(20ms);
    auto conversation = model.start_conversation();
    auto pending = conversation->request_guidance(query(session::query_reason::WaitOver{}));
    model.push_guidance(session::guidance::Wait{});
    auto const polled = session::test_support::wait_for(pending);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled,
              Answer(std::unexpected(session::RequirementError{"the scripted guidance model has no more answers"})));
}

} // namespace
} // namespace mirtel::scripted_guidance_model
