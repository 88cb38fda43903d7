#include "mirtel/audio/portaudio_system.h"
#include "mirtel/device_microphone/device_microphone.h"

#include "private_pulse_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "mirtel/support/unique_fd.h"

namespace mirtel::device_microphone {
namespace {

// The longest run of consecutive samples within 0.001 of `value`.
std::size_t longest_run_near(std::vector<float> const& samples, float value) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (float const sample : samples) {
        run = std::abs(sample - value) < 0.001f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A constant half-scale signal fed through the sound server's pipe source
// comes back at the rate the device reports, with its level.
TEST(DeviceMicrophoneOnPulseAudio, RecordsWhatTheDefaultSourceHears) {
    constexpr std::uint32_t source_rate = 44100;
    auto pulse = audio::test_fixtures::PrivatePulseAudio::start_with_microphone(source_rate);
    if (!pulse)
        GTEST_SKIP() << pulse.error();
    auto system = audio::portaudio_system();
    ASSERT_TRUE(system) << system.error();
    std::optional<audio::Device> const device = (*system)->default_input_device();
    ASSERT_TRUE(device);
    auto const configuration = (*system)->default_input_configuration(*device);
    ASSERT_TRUE(configuration) << configuration.error();

    DeviceMicrophone microphone(*system);
    auto recording = microphone.start_recording();
    ASSERT_TRUE(recording) << recording.error().message;

    support::UniqueFd const pipe(open((*pulse)->microphone_pipe().c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(pipe);
    std::vector<std::int16_t> const half_scale(source_rate, 16384); // one second
    std::jthread writer([&] {
        std::size_t const size = half_scale.size() * sizeof(std::int16_t);
        for (std::size_t written = 0; written < size;) {
            ssize_t const result =
                write(pipe.get(), reinterpret_cast<char const*>(half_scale.data()) + written, size - written);
            if (result <= 0)
                return;
            written += static_cast<std::size_t>(result);
        }
    });

    float level = 0.0f;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::abs(level - 0.5f) > 0.001f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        level = (*recording)->level();
    }
    session::RecordedAudio const recorded = (*recording)->finish();

    EXPECT_NEAR(level, 0.5f, 0.001f);
    EXPECT_EQ(recorded.sample_rate, configuration->sample_rate);
    EXPECT_GE(longest_run_near(recorded.samples, 0.5f), recorded.sample_rate / 10);
}

} // namespace
} // namespace mirtel::device_microphone
