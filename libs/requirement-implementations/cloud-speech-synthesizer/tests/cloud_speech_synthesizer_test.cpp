/*
 * Runs the synthesizer against a scripted cloud service and a fake audio system, with its real
 * worker threads. The test thread plays the device's part by pulling buffers itself, so queued
 * speech advances only when a test renders. What the worker does is awaited by polling, while the
 * effects of stop are checked immediately.
 */
#include "mirtel/cloud_speech_synthesizer/cloud_speech_synthesizer.h"

#include "mirtel/support/base64.h"

#include "fake_audio_system.h"
#include "signed_in_cloud.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace mirtel::cloud_speech_synthesizer {
namespace {

using audio::test_fixtures::FakeAudioSystem;
using audio::test_fixtures::FakeDevices;
using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::SignedInCloud;

// Waits (up to a minute) for what another thread brings about.
bool eventually(std::function<bool()> const& condition) {
    // A steady clock keeps the limit unaffected by changes to the system time.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One channel at the same rate as the scripted speech makes the step 1, so rendered values equal
// the speech's samples without interpolation between them.
audio::StreamConfiguration const mono_48k{audio::SampleFormat::F32, 1, 48000};

TEST(CloudSpeechSynthesizer, SpeaksTheServicesAudioOnTheDefaultOutput) {
    SignedInCloud cloud;
    // 16384, -16384 and 8192 as 16-bit little-endian samples.
    std::string const pcm = support::base64_encode(std::string("\x00\x40\x00\xC0\x00\x20", 6));
    cloud.api = [&pcm](RecordedRequest const& request) -> ScriptedAnswer {
        if (request.path() != "/api/v1/speech")
            return {404, {}, ""};
        return {200, {}, R"({"sample_rate": 48000, "pcm16_base64": ")" + pcm + R"("})"};
    };
    auto const audio = std::make_shared<FakeAudioSystem>(FakeDevices{.output = mono_48k});
    CloudSpeechSynthesizer synthesizer(cloud.client, configuration::Language::Italian, audio);

    synthesizer.speak("Clicca su «Scansiona».");
    // This cannot race with the worker: the utterance finishes only once its samples are consumed,
    // and nothing has been rendered yet.
    EXPECT_TRUE(synthesizer.is_speaking());
    ASSERT_TRUE(audio->wait_until_playing());
    // The stream plays before the speech's samples are queued, and renders
    // silence until they are.
    std::optional<std::vector<float>> rendered;
    // Rendering from an empty queue does not advance it, so repeated attempts lose nothing. The
    // samples are appended under one lock, so the first buffer that is not silent holds them all.
    EXPECT_TRUE(eventually([&] {
        rendered = audio->render<float>(4);
        return rendered != std::vector<float>(4, 0.0f);
    }));
    // The last sample has no successor to interpolate towards, so it is not played.
    EXPECT_EQ(rendered, (std::vector<float>{0.5f, -0.5f, 0.0f, 0.0f}));
    // Rendering has drained the queue; the worker notices at its next poll, closes the output and
    // then sets the finished flag.
    EXPECT_TRUE(eventually([&] { return !synthesizer.is_speaking(); }));
    EXPECT_TRUE(eventually([&] { return !audio->stream_exists(); }));

    auto const requests = cloud.api_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"language", "it"}, {"text", "Clicca su «Scansiona»."}}));
}

TEST(CloudSpeechSynthesizer, AFailedUtteranceIsReportedAndEnds) {
    SignedInCloud cloud;
    // Signed out, the speech call itself fails, so the worker never reaches the audio output and
    // no stream is built.
    cloud.sign_out();
    auto const audio = std::make_shared<FakeAudioSystem>(FakeDevices{.output = mono_48k});
    CloudSpeechSynthesizer synthesizer(cloud.client, configuration::Language::English, audio);

    // The capture has to last until the utterance ends, because the message is written on the
    // worker's thread, just before the finished flag is set.
    testing::internal::CaptureStderr();
    synthesizer.speak("Click Save.");
    bool const ended = eventually([&] { return !synthesizer.is_speaking(); });
    std::string const standard_error = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(ended);
    EXPECT_NE(standard_error.find("mirtel: the voice cannot speak: no account is signed in\n"), std::string::npos)
        << standard_error;
    EXPECT_EQ(audio->streams_built(), 0);
}

TEST(CloudSpeechSynthesizer, StopSilencesAtOnce) {
    SignedInCloud cloud;
    // 96000 bytes are 48000 samples, one second of speech. Each is 0x2020, or 8224, so zeros after
    // the stop can only come from the cancellation and not from the speech.
    std::string const long_pcm = support::base64_encode(std::string(48000 * 2, '\x20'));
    cloud.api = [&long_pcm](RecordedRequest const&) -> ScriptedAnswer {
        return {200, {}, R"({"sample_rate": 48000, "pcm16_base64": ")" + long_pcm + R"("})"};
    };
    auto const audio = std::make_shared<FakeAudioSystem>(FakeDevices{.output = mono_48k});
    CloudSpeechSynthesizer synthesizer(cloud.client, configuration::Language::English, audio);

    synthesizer.speak("A long sentence.");
    ASSERT_TRUE(audio->wait_until_playing());
    synthesizer.stop();

    // No waiting here: stop forgets the utterance, whatever its worker is still doing.
    EXPECT_FALSE(synthesizer.is_speaking());
    auto const after_stop = audio->render<float>(3);
    if (after_stop) { // the worker may already have closed the output
        EXPECT_EQ(*after_stop, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    }
    // Closing is left to the worker, which sees the flag at its next poll, so this has to be
    // awaited.
    EXPECT_TRUE(eventually([&] { return !audio->stream_exists(); }));
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
