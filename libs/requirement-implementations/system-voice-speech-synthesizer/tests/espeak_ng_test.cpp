/*
 * Plays a short word through the real voice while an input stream on the sound server's monitor
 * keeps the loudest sample it has heard. The stream's callback and the test body share only that
 * atomic peak, which the body polls after the voice process has ended.
 */
#include "mirtel/audio/portaudio_system.h"
#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"

#include "private_pulse_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace mirtel::system_voice_speech_synthesizer {
namespace {

// Waits (up to `limit`) until `done` holds.
template <class Condition>
void wait_until(Condition done, std::chrono::seconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the first sleep, and running out of time is not reported, so
    // callers check the condition again afterwards.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The real espeak-ng speaks into the test's own sound server, whose default
// input (the sink's monitor) hears it; it then ends by itself.
TEST(SystemVoiceWithEspeakNg, IsHeardOnTheDefaultOutputAndEnds) {
    // Declared first and so destroyed last: the stream and the audio system close while the server
    // still runs.
    auto pulse = audio::test_fixtures::PrivatePulseAudio::start();
    if (!pulse)
        GTEST_SKIP() << pulse.error();
    auto system = audio::portaudio_system();
    ASSERT_TRUE(system) << system.error();
    std::optional<audio::Device> const monitor = (*system)->default_input_device();
    ASSERT_TRUE(monitor);
    auto const configuration = (*system)->default_input_configuration(*monitor);
    ASSERT_TRUE(configuration) << configuration.error();
    // The callback below reads the raw bytes as floats, which only this format makes meaningful.
    ASSERT_EQ(configuration->format, audio::SampleFormat::F32);

    std::atomic<float> loudest = 0.0f;
    auto listening = (*system)->build_input_stream(
        *monitor, *configuration,
        [&](std::span<std::byte const> block) {
            // An incomplete sample at the end is left out: a 10-byte block is read at 0 and 4
            // only.
            for (std::size_t i = 0; i + sizeof(float) <= block.size(); i += sizeof(float)) {
                float sample;
                std::memcpy(&sample, block.data() + i, sizeof sample);
                if (std::abs(sample) > loudest)
                    loudest = std::abs(sample);
            }
        },
        [](std::string_view) {});
    ASSERT_TRUE(listening) << listening.error();
    // Listening starts before the voice does, so a short word cannot be over unheard.
    ASSERT_TRUE((*listening)->play());

    SystemVoiceSpeechSynthesizer voice(configuration::Language::Lithuanian);
    voice.speak("Labas");
    wait_until([&] { return !voice.is_speaking(); }, std::chrono::seconds(60));
    EXPECT_FALSE(voice.is_speaking());
    // The peak never falls, so sound heard during the speech satisfies this at once.
    wait_until([&] { return loudest > 0.01f; }, std::chrono::seconds(30));
    EXPECT_GT(loudest, 0.01f);
}

} // namespace
} // namespace mirtel::system_voice_speech_synthesizer
