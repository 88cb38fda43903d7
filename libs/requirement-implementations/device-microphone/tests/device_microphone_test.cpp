/*
 * Drives DeviceMicrophone against a fake audio system, from start_recording() through delivered
 * blocks to finish() or destruction. The fake's input configuration and error fields are set
 * before recording starts, since they decide how the start goes. Besides the samples and messages,
 * the tests check that no stream is left behind, whether a recording finishes, is dropped, or
 * fails to start.
 */
#include "mirtel/device_microphone/device_microphone.h"

#include "fake_audio_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirtel::device_microphone {
namespace {

using audio::SampleFormat;
using audio::StreamConfiguration;
using audio::test_fixtures::FakeAudioSystem;
using audio::test_fixtures::FakeDevices;

// Two channels, so a delivered block holds left and right values in turn and two of them make one
// recorded sample.
constexpr StreamConfiguration stereo_i16{.format = SampleFormat::I16, .channels = 2, .sample_rate = 44100};

TEST(DeviceMicrophone, RecordsTheMonoMixAtTheDeviceRate) {
    auto audio = std::make_shared<FakeAudioSystem>(FakeDevices{.input = stereo_i16});
    DeviceMicrophone microphone(audio);
    auto recording = microphone.start_recording();
    ASSERT_TRUE(recording) << recording.error().message;
    EXPECT_TRUE(audio->playing());
    // Nothing has been delivered yet, so the level's window is empty and reads 0.
    EXPECT_EQ((*recording)->level(), 0.0f);

    // The two blocks hold three stereo frames: (0.5 + 0.5) / 2 = 0.5, (-0.5 + 0) / 2 = -0.25 and
    // (0.25 + 0.25) / 2 = 0.25.
    ASSERT_TRUE(audio->deliver<std::int16_t>({16384, 16384, -16384, 0}));
    ASSERT_TRUE(audio->deliver<std::int16_t>({8192, 8192}));
    // Three samples are far fewer than the 4410 of a tenth of a second, so the root mean square
    // covers all three: their squares are 0.25, 0.0625 and 0.0625.
    EXPECT_FLOAT_EQ((*recording)->level(), std::sqrt((0.25f + 0.0625f + 0.0625f) / 3.0f));

    session::RecordedAudio const audio_recorded = (*recording)->finish();
    EXPECT_EQ(audio_recorded.samples, (std::vector{0.5f, -0.25f, 0.25f}));
    EXPECT_EQ(audio_recorded.sample_rate, 44100U);
    // Finishing waited for the stream to close.
    EXPECT_FALSE(audio->stream_exists());
    // With its stream gone the fake has nobody to hand a block to and says so by returning false.
    EXPECT_FALSE(audio->deliver<std::int16_t>({1, 1}));
}

TEST(DeviceMicrophone, FinishingAtOnceGivesNothingAtTheDeviceRate) {
    auto audio =
        std::make_shared<FakeAudioSystem>(FakeDevices{.input = StreamConfiguration{SampleFormat::F32, 1, 48000}});
    // The microphone is a temporary that is gone after this statement, so the recording must go on
    // without it.
    auto recording = DeviceMicrophone(audio).start_recording();
    ASSERT_TRUE(recording) << recording.error().message;
    // No block came before the finish, so the rate has to come from the device's configuration and
    // not from delivered data.
    session::RecordedAudio const recorded = (*recording)->finish();
    EXPECT_TRUE(recorded.samples.empty());
    EXPECT_EQ(recorded.sample_rate, 48000U);
}

TEST(DeviceMicrophone, DroppingARecordingClosesItsStream) {
    auto audio = std::make_shared<FakeAudioSystem>(FakeDevices{.input = stereo_i16});
    auto recording = DeviceMicrophone(audio).start_recording();
    ASSERT_TRUE(recording) << recording.error().message;
    ASSERT_TRUE(audio->stream_exists());
    // Resets the pointer held inside the result, which destroys the recording without finish()
    // having been called.
    recording->reset();
    EXPECT_FALSE(audio->stream_exists());
}

// Runs through the steps of a start, each failing in its turn: no device, no configuration, a
// format that block_mixer refuses, a stream that does not build, one that does not play. Failures
// reported by the audio system gain the prefix "microphone: ", while the microphone's own messages
// stand alone.
TEST(DeviceMicrophone, FailsWithWhatKeptTheDeviceFromRecording) {
    struct Case {
        std::optional<StreamConfiguration> input;
        std::optional<std::string> configuration_error, build_error, play_error;
        std::string message;
    };
    for (Case const& c : std::vector<Case>{
             {std::nullopt, {}, {}, {}, "there is no microphone"},
             {stereo_i16, "the audio device is gone", {}, {}, "microphone: the audio device is gone"},
             {StreamConfiguration{SampleFormat::F64, 2, 48000}, {}, {}, {}, "unsupported microphone format F64"},
             {StreamConfiguration{SampleFormat::I24, 2, 48000}, {}, {}, {}, "unsupported microphone format I24"},
             {stereo_i16,
              {},
              "the audio stream cannot open: busy",
              {},
              "microphone: the audio stream cannot open: busy"},
             {stereo_i16, {}, {}, "the audio stream cannot start: no", "microphone: the audio stream cannot start: no"},
         }) {
        auto audio = std::make_shared<FakeAudioSystem>(FakeDevices{.input = c.input});
        audio->configuration_error = c.configuration_error;
        audio->build_error = c.build_error;
        audio->play_error = c.play_error;
        auto const recording = DeviceMicrophone(audio).start_recording();
        ASSERT_FALSE(recording) << c.message;
        EXPECT_EQ(recording.error().message, c.message);
        // Matters most for the play error, where a stream had already been built and must be gone
        // by the time the start returns its failure.
        EXPECT_FALSE(audio->stream_exists()) << c.message;
    }
}

// The device opens only after start_recording() gave up: its stream is
// closed at once and its thread ends.
TEST(DeviceMicrophone, GivesUpOnADeviceThatDoesNotOpenInTime) {
    auto audio = std::make_shared<FakeAudioSystem>(FakeDevices{.input = stereo_i16});
    audio->hold_device_closed();
    // The short limit of 20 ms keeps the test quick; the device is held closed, so the wait is
    // sure to run out.
    auto const recording = DeviceMicrophone(audio, std::chrono::milliseconds(20)).start_recording();
    ASSERT_FALSE(recording);
    EXPECT_EQ(recording.error().message, "the microphone did not open");
    audio->open_device();
    // The stream is opened and closed after start_recording() has returned, so the test has to
    // wait for the closing and cannot just look once.
    EXPECT_TRUE(audio->wait_until_stream_closed());
}

TEST(DeviceMicrophone, ReportsStreamErrorsAndRecordsOn) {
    auto audio =
        std::make_shared<FakeAudioSystem>(FakeDevices{.input = StreamConfiguration{SampleFormat::F32, 1, 48000}});
    auto recording = DeviceMicrophone(audio).start_recording();
    ASSERT_TRUE(recording) << recording.error().message;
    // Only the stream error falls between the start and end of the capture, so the comparison
    // below sees that one line and nothing else.
    testing::internal::CaptureStderr();
    audio->fail_stream("input overflowed");
    std::string const diagnostics = testing::internal::GetCapturedStderr();
    // Delivered after the error: the block must still be taken, and its sample must appear in the
    // finished recording.
    ASSERT_TRUE(audio->deliver<float>({0.25f}));
    EXPECT_EQ(diagnostics, "mirtel: microphone: input overflowed\n");
    EXPECT_EQ((*recording)->finish().samples, (std::vector{0.25f}));
}

} // namespace
} // namespace mirtel::device_microphone
