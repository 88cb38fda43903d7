#include "mirtel/audio/portaudio_system.h"
#include "mirtel/device_microphone/device_microphone.h"
#include "mirtel/support/unique_fd.h"

#include "private_pulse_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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
    // The rate PortAudio's pulse device reports, so that no resampling
    // blurs the samples: 16384 arrives as exactly 0.5.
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

    // A quarter of a second of silence, then the signal until the test ends:
    // the level reaches 0.5 only once a whole tenth of a second of signal
    // has been recorded. Each write is at most PIPE_BUF bytes, so that it
    // goes into the pipe whole or not at all and never splits a sample.
    support::UniqueFd const pipe(open((*pulse)->microphone_pipe().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(pipe);
    std::jthread writer([&](std::stop_token stop) {
        std::vector<std::int16_t> block(PIPE_BUF / sizeof(std::int16_t), 0);
        std::size_t const silent_blocks = source_rate / 4 / block.size() + 1;
        for (std::size_t written = 0; !stop.stop_requested();) {
            if (written == silent_blocks)
                std::ranges::fill(block, 16384);
            pollfd writable{.fd = pipe.get(), .events = POLLOUT, .revents = 0};
            if (poll(&writable, 1, 100) != 1)
                continue;
            if (write(pipe.get(), block.data(), block.size() * sizeof(std::int16_t)) >= 0)
                ++written;
            else if (errno != EAGAIN)
                return;
        }
    });

    float level = 0.0f;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (level != 0.5f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        level = (*recording)->level();
    }
    session::RecordedAudio const recorded = (*recording)->finish();

    EXPECT_EQ(level, 0.5f);
    EXPECT_EQ(recorded.sample_rate, configuration->sample_rate);
    EXPECT_GE(longest_run_near(recorded.samples, 0.5f), recorded.sample_rate / 10);
}

} // namespace
} // namespace mirtel::device_microphone
