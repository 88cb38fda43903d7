#include "mirtel/audio/portaudio_system.h"

#include "private_pulse_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirtel::audio {
namespace {

// The recording half of the layer on a real sound server: the null sink's
// monitor is paced like a microphone.
TEST(PortAudioSystem, RecordsFromTheDefaultInput) {
    auto pulse = test_fixtures::PrivatePulseAudio::start();
    if (!pulse)
        GTEST_SKIP() << pulse.error();
    auto system = portaudio_system();
    ASSERT_TRUE(system) << system.error();

    std::optional<Device> const device = (*system)->default_input_device();
    ASSERT_TRUE(device);
    auto const configuration = (*system)->default_input_configuration(*device);
    ASSERT_TRUE(configuration) << configuration.error();
    EXPECT_EQ(configuration->format, SampleFormat::F32);
    EXPECT_GE(configuration->channels, 1);
    EXPECT_LE(configuration->channels, 2);
    EXPECT_GT(configuration->sample_rate, 0U);

    std::atomic<std::size_t> recorded_bytes = 0;
    std::mutex errors_mutex;
    std::vector<std::string> errors;
    auto stream = (*system)->build_input_stream(
        *device, *configuration, [&](std::span<std::byte const> block) { recorded_bytes += block.size(); },
        [&](std::string_view error) {
            std::lock_guard lock(errors_mutex);
            errors.emplace_back(error);
        });
    ASSERT_TRUE(stream) << stream.error();
    auto const played = (*stream)->play();
    ASSERT_TRUE(played) << played.error();

    std::size_t const tenth_of_a_second = configuration->sample_rate / 10 * configuration->channels * sizeof(float);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorded_bytes < tenth_of_a_second && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stream->reset();

    EXPECT_GE(recorded_bytes, tenth_of_a_second);
    std::lock_guard lock(errors_mutex);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
} // namespace mirtel::audio
