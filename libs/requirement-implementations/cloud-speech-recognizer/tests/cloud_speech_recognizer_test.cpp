/*
 * Runs the recognizer against a scripted service and checks both ends: the request that was sent
 * and the result that comes back. The transcribe helper hides the worker thread by waiting for the
 * pending result, so each test reads like a plain call.
 */
#include "mirtel/cloud_speech_recognizer/cloud_speech_recognizer.h"

#include "mirtel/support/base64.h"

#include "pending_polling.h"
#include "signed_in_cloud.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace mirtel::cloud_speech_recognizer {
namespace {

using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::SignedInCloud;
using Transcribed = session::RequirementResult<std::optional<session::Request>>;

Transcribed transcribe(SignedInCloud& cloud, session::RecordedAudio audio) {
    CloudSpeechRecognizer recognizer(cloud.client, configuration::Language::Italian);
    auto pending = recognizer.transcribe(std::move(audio));
    auto polled = session::test_support::wait_for(pending);
    // A wait without an answer becomes an ordinary error, so it shows up as a mismatch in the
    // calling test.
    if (!polled)
        return std::unexpected(session::RequirementError{"the worker gave no answer"});
    return std::move(*polled);
}

std::function<ScriptedAnswer(RecordedRequest const&)> transcriptions_answer(ScriptedAnswer answer) {
    // The answer is captured by copy because the handler outlives this function. Any other path
    // gets a 404, so a request to the wrong address fails the test.
    return [answer](RecordedRequest const& request) {
        return request.path() == "/api/v1/transcriptions" ? answer : ScriptedAnswer{404, {}, ""};
    };
}

// Reverses the encoding, low byte first. Text that is not valid base64 makes value() throw, which
// fails the test.
std::vector<std::int16_t> pcm_samples(std::string const& base64) {
    std::string const bytes = support::base64_decode(base64).value();
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto const low = static_cast<unsigned char>(bytes[2 * i]);
        auto const high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

TEST(CloudSpeechRecognizer, SendsTheRecordingAs16kHzPcmAndTakesTheTrimmedText) {
    SignedInCloud cloud;
    cloud.api = transcriptions_answer({200, {}, R"({"text": "\u2003Voglio scansionare un documento\n"})"});

    Transcribed const result = transcribe(cloud, {{0.0f, 0.5f, 1.0f}, 8000});

    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->text, "Voglio scansionare un documento");
    auto const requests = cloud.api_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    auto const body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["language"], "it");
    EXPECT_EQ(body["sample_rate"], 16000);
    // Doubling the rate puts a sample midway between each pair: 0, 0.25, 0.5, 0.75, 1, and 1
    // again, held at the end. Times 32767 this gives 8191.75, 16383.5 and 24575.25 in between,
    // rounded to 8192, 16384 and 24575.
    EXPECT_EQ(pcm_samples(body["pcm16_base64"]), (std::vector<std::int16_t>{0, 8192, 16384, 24575, 32767, 32767}));
}

TEST(CloudSpeechRecognizer, Outcomes) {
    struct Case {
        char const* name;
        std::function<void(SignedInCloud&)> arrange;
        std::uint32_t sample_rate;
        Transcribed expected;
        std::size_t api_requests;
    };
    auto const error = [](char const* text) -> Transcribed { return std::unexpected(session::RequirementError{text}); };
    // The request count tells where a case ends: with 0 it failed before anything reached the
    // service's API, with 1 the answer itself decided the outcome.
    Case const cases[] = {
        {"a blank transcription is no request",
         [](SignedInCloud& cloud) {
             cloud.api = transcriptions_answer({200, {}, R"({"text": " \n\t "})"});
         },
         16000, Transcribed(std::nullopt), 1},
        {"no account", [](SignedInCloud& cloud) { cloud.sign_out(); }, 16000,
         error("the speech recognizer: no account is signed in"), 0},
        {"an error of the service",
         [](SignedInCloud& cloud) {
             cloud.api = transcriptions_answer({500, {}, R"({"error": "provider_failed"})"});
         },
         16000, error("the speech recognizer: a service behind the server failed"), 1},
        {"a recording without a sample rate", [](SignedInCloud&) {}, 0,
         error("the speech recognizer: the recording has a sample rate of 0"), 0},
    };
    for (auto const& c : cases) {
        // A new cloud for each case keeps a sign-out, a scripted answer and the counted requests
        // from reaching the next one.
        SignedInCloud cloud;
        c.arrange(cloud);
        EXPECT_EQ(transcribe(cloud, {{0.25f, 0.5f}, c.sample_rate}), c.expected) << c.name;
        EXPECT_EQ(cloud.api_requests().size(), c.api_requests) << c.name;
    }
}

} // namespace
} // namespace mirtel::cloud_speech_recognizer
