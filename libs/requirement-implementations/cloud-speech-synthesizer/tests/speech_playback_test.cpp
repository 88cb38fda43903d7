/*
 * Plays whole utterances through play_speech(), which decodes the base64 text, opens the output,
 * and returns when the samples are played or the flag is set. Because that call blocks, the tests
 * that need to render or cancel meanwhile run it on a worker thread and act as the audio device
 * from the test's own thread. Refusals and an early cancellation return without rendering, so
 * those call it directly. The last test replaces the fake with a real sound server and depends on
 * one being available.
 */
#include "speech_playback.h"

#include "fake_audio_system.h"
#include "private_pulse_audio.h"

#include "mirtel/audio/portaudio_system.h"
#include "mirtel/support/base64.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirtel::cloud_speech_synthesizer {
namespace {

using audio::SampleFormat;
using audio::StreamConfiguration;
using audio::test_fixtures::FakeAudioSystem;
using namespace std::chrono_literals;

// Encodes the samples as the service's speech would arrive: 16-bit, low byte first, then base64.
cloud_protocol::Speech speech_of(std::vector<std::int16_t> const& samples, std::uint32_t sample_rate) {
    std::string bytes;
    for (std::int16_t const sample : samples) {
        // Made unsigned before the shift so that no sign bits are carried in: -8192 becomes
        // 0xE000, stored as the bytes 00 E0.
        auto const bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return {.sample_rate = sample_rate, .pcm16_base64 = support::base64_encode(bytes)};
}

// play_speech on a thread of its own, as an utterance's worker runs it.
std::future<support::Result<void>> start_playing(audio::AudioSystem& audio, cloud_protocol::Speech speech,
                                                 std::shared_ptr<std::atomic<bool>> cancelled) {
    // The async policy forces a real thread; a deferred call would not start until get(), and
    // waiting for the stream to play would fail. The audio system is captured by reference, so it
    // must outlive the worker, while the speech and the flag are held by the task itself.
    return std::async(std::launch::async, [&audio, speech = std::move(speech), cancelled] {
        return play_speech(audio, speech, cancelled);
    });
}

// Renders one sample at a time, as a device would, until the worker is done;
// the samples rendered, without the silence before the worker appended and
// after the end.
std::vector<float> render_until_done(FakeAudioSystem& audio, std::future<support::Result<void>> const& worker) {
    std::vector<float> rendered;
    // The wait does two jobs: it paces the rendering at about one sample per millisecond and ends
    // the loop once play_speech() has returned.
    while (worker.wait_for(1ms) != std::future_status::ready) {
        // Zeros are dropped wherever they occur, so speech given to this helper must not contain a
        // zero sample that the test wants to see.
        if (auto const buffer = audio.render<float>(1); buffer && (*buffer)[0] != 0.0f)
            rendered.push_back((*buffer)[0]);
    }
    return rendered;
}

TEST(PlaySpeech, PlaysEverythingThenClosesTheOutput) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::F32, 1, 16000}});
    auto worker = start_playing(audio, speech_of({8192, 16384, -8192}, 16000), std::make_shared<std::atomic<bool>>());
    ASSERT_TRUE(audio.wait_until_playing());
    // 8192 / 32768 is 0.25 and 16384 / 32768 is 0.5. The third sample is just the follower that
    // 0.5 needs, so -0.25 is not heard.
    EXPECT_EQ(render_until_done(audio, worker), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_TRUE(worker.get());
    EXPECT_FALSE(audio.stream_exists());
}

TEST(PlaySpeech, StopsAndClosesTheOutputWhenCancelled) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::I16, 1, 16000}});
    auto const cancelled = std::make_shared<std::atomic<bool>>();
    // Three seconds of speech at 16000 Hz, far more than this test renders, so the worker can end
    // through cancellation and not because the queue ran dry.
    auto worker = start_playing(audio, speech_of(std::vector<std::int16_t>(48000, 1000), 16000), cancelled);
    ASSERT_TRUE(audio.wait_until_playing());
    // The stream may play before the worker has appended the speech, so the first buffers can be
    // silent. Seeing 1000 proves that the speech has begun before it is cancelled.
    while (audio.render<std::int16_t>(1) != std::vector<std::int16_t>{1000})
        std::this_thread::sleep_for(1ms);
    *cancelled = true;
    EXPECT_EQ(audio.render<std::int16_t>(3), (std::vector<std::int16_t>{0, 0, 0}));
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    // Being cancelled counts as success, not as a failure to report.
    EXPECT_TRUE(worker.get());
    EXPECT_FALSE(audio.stream_exists());
}

TEST(PlaySpeech, PlaysNothingWhenCancelledBeforeTheAnswer) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::F32, 1, 16000}});
    // The flag is already true, so the call succeeds at once, without needing a thread to render.
    EXPECT_TRUE(play_speech(audio, speech_of({1000, 2000}, 16000), std::make_shared<std::atomic<bool>>(true)));
    EXPECT_EQ(audio.streams_built(), 0);
}

TEST(PlaySpeech, GivesTheReasonItCannotPlay) {
    struct Case {
        char const* what;
        std::optional<StreamConfiguration> output;
        cloud_protocol::Speech speech;
        std::string expected;
    };
    StreamConfiguration const usable{SampleFormat::F32, 1, 48000};
    Case const cases[] = {
        // Named, not braced: GCC 12 takes a braced one in a table for maybe
        // uninitialised in an optimised build.
        {"not base64", usable, cloud_protocol::Speech{.sample_rate = 24000, .pcm16_base64 = "AAA"},
         "the speech's audio: the length is not a multiple of 4"},
        {"no sample rate", usable, speech_of({1000, 2000, 3000}, 0), "the speech's audio: the sample rate is 0"},
        {"no output", std::nullopt, speech_of({1000, 2000}, 24000), "there is no audio output"},
    };
    for (Case const& c : cases) {
        FakeAudioSystem audio({.output = c.output});
        EXPECT_EQ(play_speech(audio, c.speech, std::make_shared<std::atomic<bool>>()), std::unexpected(c.expected))
            << c.what;
    }
}

// Keeps the lines with our own prefix, since the sound libraries may write messages of their own
// to standard error.
std::string lines_of_our_own(std::string const& standard_error) {
    std::istringstream lines(standard_error);
    std::string ours;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("mirtel: "))
            ours += line + "\n";
    return ours;
}

// The whole way to a sound server: PortAudio, ALSA's pulse plugin and a
// PulseAudio null sink, which takes samples at the pace of a real device.
TEST(PlaySpeech, PlaysOnARealSoundServer) {
    // Declared before the audio system and the worker, so it is destroyed after them and the
    // server stays up while they use it.
    auto const pulse = audio::test_fixtures::PrivatePulseAudio::start();
    if (!pulse)
        GTEST_SKIP() << pulse.error();
    auto const system = audio::portaudio_system();
    ASSERT_TRUE(system) << system.error();

    // 6000 samples with a peak of 8000, well inside the 16-bit range.
    std::vector<std::int16_t> tone(24000 / 4); // a quarter of a second of 440 Hz
    double const radians_per_sample = 2 * std::numbers::pi * 440 / 24000;
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * radians_per_sample));
    auto const cancelled = std::make_shared<std::atomic<bool>>();
    ::testing::internal::CaptureStderr();
    auto worker = start_playing(**system, speech_of(tone, 24000), cancelled);
    // A quarter of a second of sound should end long before this limit, which leaves room for a
    // slow server.
    bool const drained = worker.wait_for(20s) == std::future_status::ready;
    *cancelled = true; // so that a stuck output still ends the test
    // get() waits without a limit, which is why the flag has to be set first. The captured text is
    // read after it, so whatever the worker wrote is included.
    support::Result<void> const played = worker.get();
    std::string const standard_error = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(drained) << "the output did not take the samples";
    EXPECT_TRUE(played) << played.error();
    EXPECT_EQ(lines_of_our_own(standard_error), "");
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
