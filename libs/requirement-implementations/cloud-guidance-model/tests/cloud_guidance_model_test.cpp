/*
 * Runs CloudGuidanceModel against a scripted cloud service and checks both directions: the
 * guidance made from each JSON answer, and the JSON body sent for each question. The helpers build
 * a screenshot, script the answers, and ask one question at a time, waiting for its result.
 * Because of that waiting, answers and recorded requests line up with the order of the asks. A
 * second test covers failures before and after the request is sent.
 */
#include "mirtel/cloud_guidance_model/cloud_guidance_model.h"

#include "pending_polling.h"
#include "signed_in_cloud.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace mirtel::cloud_guidance_model {
namespace {

using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::SignedInCloud;
using Answered = session::RequirementResult<session::Guidance>;

// `bytes` is independent of the size, so that a case can pass a buffer that is too short. At scale
// factor 2.0 the pixels are scaled down before encoding: 64 × 40 gives a JPEG of 32 × 20.
session::Screenshot screenshot(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    return {session::share_pixels(std::vector<std::uint8_t>(bytes, 0x80)), width, height, 2.0};
}

// Blocks until the answer is there, so consecutive calls never overlap.
Answered ask(session::GuidanceConversation& conversation, session::QueryReason reason,
             session::Screenshot shot = screenshot(64, 40, 64 * 40 * 4)) {
    auto pending = conversation.request_guidance({std::move(reason), std::move(shot)});
    auto polled = session::test_support::wait_for(pending);
    // Without a result, `*polled` must not be read; an error in its place makes the caller's
    // comparison fail with a readable message.
    if (!polled)
        return std::unexpected(session::RequirementError{"the worker gave no answer"});
    return std::move(*polled);
}

// Answers the guidance calls in turn from `answers`.
std::function<ScriptedAnswer(RecordedRequest const&)> guidance_answers(std::vector<std::string> answers) {
    // Shared, because std::function may be copied: every copy then takes from the same list
    // instead of starting again at the first answer.
    auto remaining = std::make_shared<std::vector<std::string>>(std::move(answers));
    return [remaining](RecordedRequest const& request) -> ScriptedAnswer {
        // A call beyond the scripted answers gets a 404 as well, which also keeps front() off an
        // empty list.
        if (request.path() != "/api/v1/guidance" || remaining->empty())
            return {404, {}, ""};
        std::string body = remaining->front();
        remaining->erase(remaining->begin());
        return {200, {}, body};
    };
}

TEST(CloudGuidanceModel, AConversationAsksWithOneIdAndMapsTheAnswers) {
    SignedInCloud cloud;
    cloud.api = guidance_answers({
        R"({"step": {"kind": "click", "instruction": "Click Scan", "target": {"x": 10, "y": 20.5, "width": 30,
            "height": 40}, "recovery": false, "completes_request": true}, "kind": "step"})",
        R"({"kind": "done", "announce": true})",
        R"({"kind": "wait"})",
    });
    CloudGuidanceModel model(cloud.client, configuration::Language::English, cloud_protocol::Platform::Linux);
    auto const first = model.start_conversation();
    // Both conversations come from one model, so differing ids further down show that the id
    // belongs to the conversation, not to the model.
    auto const second = model.start_conversation();

    Answered const click = ask(*first, session::query_reason::Request{"scan a document", "HP scanner"});
    Answered const done = ask(*first, session::StepOutcome::ClickedInsideTarget);
    Answered const wait = ask(*second, session::query_reason::WaitOver{});

    // The two nullopt fields are ones the scripted step leaves out; `y` is 20.5 to show that
    // fractions survive.
    session::ClickStep const expected_step{"Click Scan", std::nullopt, std::nullopt, {10, 20.5, 30, 40}, false, true};
    EXPECT_EQ(click, Answered(session::Guidance(session::Step(expected_step))));
    EXPECT_EQ(done, Answered(session::Guidance(session::guidance::Done{std::nullopt, true})));
    EXPECT_EQ(wait, Answered(session::Guidance(session::guidance::Wait{})));

    auto const requests = cloud.api_requests();
    // ASSERT, not EXPECT: the code below indexes three bodies and must not run with fewer.
    ASSERT_EQ(requests.size(), 3u);
    std::vector<nlohmann::json> bodies;
    for (auto const& request : requests)
        bodies.push_back(nlohmann::json::parse(request.body));
    // The fixed 4 is the UUID version, and [89ab] the variant bits of a random UUID.
    std::regex const version_4_uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string const first_id = bodies[0]["conversation_id"];
    EXPECT_TRUE(std::regex_match(first_id, version_4_uuid)) << first_id;
    EXPECT_EQ(bodies[1]["conversation_id"], first_id);
    EXPECT_NE(bodies[2]["conversation_id"], first_id);
    EXPECT_EQ(bodies[0]["language"], "en");
    EXPECT_EQ(bodies[0]["platform"], "linux");
    EXPECT_EQ(bodies[0]["query"]["reason"],
              (nlohmann::json{{"kind", "request"}, {"request", "scan a document"}, {"computer_notes", "HP scanner"}}));
    EXPECT_EQ(bodies[1]["query"]["reason"],
              (nlohmann::json{{"kind", "step_outcome"}, {"outcome", "clicked_inside_target"}}));
    EXPECT_EQ(bodies[2]["query"]["reason"], (nlohmann::json{{"kind", "wait_over"}}));
    auto const& wire_screenshot = bodies[0]["query"]["screenshot"];
    // The size sent is that of the screenshot, 64 × 40, not that of the smaller JPEG, and the
    // scale factor goes along with it.
    EXPECT_EQ(wire_screenshot["width"], 64);
    EXPECT_EQ(wire_screenshot["height"], 40);
    EXPECT_EQ(wire_screenshot["scale_factor"], 2.0);
    EXPECT_FALSE(wire_screenshot["jpeg_base64"].get<std::string>().empty());
}

// Each case gives the exact message and how many API requests may have been made: 0 shows that the
// failure came before anything was sent. The short screenshot has 255 of its 256 bytes, and its
// message is the one from screenshot_jpeg, with no prefix added.
TEST(CloudGuidanceModel, Failures) {
    struct Case {
        char const* name;
        bool signed_in;
        session::Screenshot screenshot;
        std::string expected;
        std::size_t api_requests;
    };
    Case const cases[] = {
        {"no account", false, screenshot(8, 8, 8 * 8 * 4), "the guidance model: no account is signed in", 0},
        {"an answer of an unknown kind", true, screenshot(8, 8, 8 * 8 * 4),
         "the guidance model: the server's answer is not as expected: unknown variant `Step`, expected one of "
         "`step`, `indication`, `wait`, `done`, `cannot_help` at line 1 column 15",
         1},
        {"a screenshot one byte short", true, screenshot(8, 8, 8 * 8 * 4 - 1),
         "the screenshot has fewer pixels than its size", 0},
    };
    for (auto const& c : cases) {
        // A new service for each case, so the request count starts from zero.
        SignedInCloud cloud;
        // Kinds are case-sensitive, so the capital S makes this unknown. Column 15 in the expected
        // message is the closing quote of "Step". The other two cases never fetch this answer.
        cloud.api = guidance_answers({R"({"kind": "Step"})"});
        if (!c.signed_in)
            cloud.sign_out();
        CloudGuidanceModel model(cloud.client, configuration::Language::Italian, cloud_protocol::Platform::Linux);
        auto const conversation = model.start_conversation();
        Answered const answer = ask(*conversation, session::query_reason::WaitOver{}, c.screenshot);
        // Reading error() from a result that holds a value is undefined, so the test stops here if
        // the ask succeeded.
        ASSERT_FALSE(answer.has_value()) << c.name;
        EXPECT_EQ(answer.error().message, c.expected) << c.name;
        EXPECT_EQ(cloud.api_requests().size(), c.api_requests) << c.name;
    }
}

} // namespace
} // namespace mirtel::cloud_guidance_model
