/*
 * Tests the model through its conversations: answers come from one queue in the order of asking, a
 * question is released by the time request_guidance() returns, and a delay postpones the delivery
 * without changing the answer.
 */
#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"

#include "pending_polling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace mirtel::scripted_guidance_model {
namespace {

using namespace std::chrono_literals;
using Answer = session::RequirementResult<session::Guidance>;

// A zero delay answers at once.
Answer answer_now(session::Pending<Answer> pending) {
    // Polls once without waiting, so an answer that is not ready becomes the "not yet" error and
    // fails the comparison in the test.
    auto polled = pending.try_receive();
    return polled ? std::move(*polled) : Answer(std::unexpected(session::RequirementError{"not yet"}));
}

session::GuidanceQuery query(session::QueryReason reason, session::Screenshot screenshot = {}) {
    return session::GuidanceQuery{.reason = std::move(reason), .screenshot = std::move(screenshot)};
}

TEST(ScriptedGuidanceModel, ConversationsShareTheAnswersInTurn) {
    auto builder = ScriptedGuidanceModel::with_delay(0s);
    builder.push_guidance(session::guidance::Wait{});
    builder.push_guidance(session::guidance::CannotHelp{});
    ScriptedGuidanceModel session_handle = builder;

    auto first = session_handle.start_conversation();
    auto second = session_handle.start_conversation();
    // The second conversation asks first and gets Wait, the first answer pushed: the order of
    // asking counts, not the order in which the conversations started.
    EXPECT_EQ(answer_now(second->request_guidance(query(session::StepOutcome::PressedNext))),
              Answer(session::guidance::Wait{}));
    EXPECT_EQ(answer_now(first->request_guidance(query(session::query_reason::WaitOver{}))),
              Answer(session::guidance::CannotHelp{}));
    EXPECT_EQ(answer_now(first->request_guidance(query(session::query_reason::WaitOver{}))),
              Answer(std::unexpected(session::RequirementError{"the scripted guidance model has no more answers"})));
}

TEST(ScriptedGuidanceModel, KeepsNothingOfAQuestion) {
    // Each question carries a whole screen: the demonstration would grow
    // by one a question for as long as it runs. Answered at once and after
    // a delay, by a conversation that goes on, or once the answers ran out.
    for (auto const delay : {session::Duration{0s}, session::Duration{20ms}}) {
        SCOPED_TRACE(delay.count());
        auto model = ScriptedGuidanceModel::with_delay(delay);
        model.push_guidance(session::guidance::Wait{});
        auto conversation = model.start_conversation();
        // 8 × 8 pixels of 4 bytes each make 64 * 4 = 256 bytes.
        session::Screenshot const screen{
            .pixels = session::share_pixels(std::vector<std::uint8_t>(64 * 4, 0x80)), .width = 8, .height = 8};
        // One answer is queued for two questions: the first takes Wait, the second gets the error,
        // so both paths are checked with each delay.
        for (int question = 0; question < 2; ++question) {
            auto pending = conversation->request_guidance(query(session::query_reason::WaitOver{}, screen));
            // Checked while the answer may still be pending: a count of 1 means that screen holds
            // the only reference, so neither the conversation nor the delayed delivery kept a
            // copy.
            EXPECT_EQ(screen.pixels.use_count(), 1) << question;
            EXPECT_TRUE(session::test_support::wait_for(pending));
        }
    }
}

TEST(ScriptedGuidanceModel, DelayedAnswerIsTheOneDecidedWhenAsked) {
    auto model = ScriptedGuidanceModel::with_delay(20ms);
    auto conversation = model.start_conversation();
    auto pending = conversation->request_guidance(query(session::query_reason::WaitOver{}));
    // Pushed after the question, so it stays in the queue: the pending answer is already the error
    // chosen while the queue was empty.
    model.push_guidance(session::guidance::Wait{});
    auto const polled = session::test_support::wait_for(pending);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled,
              Answer(std::unexpected(session::RequirementError{"the scripted guidance model has no more answers"})));
}

} // namespace
} // namespace mirtel::scripted_guidance_model
