#include "mirtel/audio/portaudio_system.h"

#include "private_pulse_audio.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace mirtel::audio {
namespace {

namespace fixtures = support::test_fixtures;
using namespace std::chrono_literals;

struct ProbeOutcome {
    int exit_code = -1;
    std::string standard_error;
};

// Runs the audio probe with these arguments and this process's environment
// changed by `settings` ("NAME=value"); `meanwhile` runs while it does.
ProbeOutcome run_probe(std::vector<std::string> const& settings, std::vector<std::string> const& arguments = {},
                       std::function<void()> const& meanwhile = {}) {
    fixtures::TemporaryDirectory const directory("mirtel-audio-probe");
    std::string const log = (directory.path() / "standard-error").string();
    ProbeOutcome outcome;
    std::vector<std::string> command{MIRTEL_AUDIO_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    support::Result<pid_t> const pid = fixtures::start_process(command, fixtures::environment_with(settings), log);
    if (pid) {
        if (meanwhile)
            meanwhile();
        int status = 0;
        waitpid(*pid, &status, 0);
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    outcome.standard_error = fixtures::contents_of(log);
    return outcome;
}

// The lines of `text` that are not Mirtel's own.
std::vector<std::string> other_lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.starts_with("mirtel: "))
            lines.push_back(line);
    return lines;
}

// ALSA and JACK write dozens of lines while PortAudio looks for devices;
// none of them reaches standard error, with or without a sound server.
TEST(PortAudioSystem, LooksForDevicesWithoutTheLibrariesWritingToStandardError) {
    {
        SCOPED_TRACE("without a sound server");
        fixtures::TemporaryDirectory const home("mirtel-audio-home");
        ProbeOutcome const outcome =
            run_probe({"HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + home.path().string(),
                       "PULSE_SERVER=unix:" + (home.path() / "no-server").string()});
        EXPECT_EQ(other_lines(outcome.standard_error), std::vector<std::string>{}) << outcome.standard_error;
    }
    {
        SCOPED_TRACE("with a sound server");
        auto pulse = test_fixtures::PrivatePulseAudio::start();
        if (!pulse)
            GTEST_SKIP() << pulse.error();
        ProbeOutcome const outcome = run_probe({});
        EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
        EXPECT_EQ(outcome.standard_error, "");
    }
}

// PortAudio writes lines of its own when the sound server goes away under
// its streams ("Expression '...' failed in 'src/hostapi/alsa/
// pa_linux_alsa.c', line: 3665"): they stay off standard error too, where
// only the streams' own reports of the end arrive.
TEST(PortAudioSystem, StreamsWhoseSoundServerGoesAwayReportItWithoutPortAudiosLines) {
    auto pulse = test_fixtures::PrivatePulseAudio::start();
    if (!pulse)
        GTEST_SKIP() << pulse.error();
    fixtures::TemporaryDirectory const directory("mirtel-audio-playing");
    std::filesystem::path const playing = directory.path() / "playing";
    ProbeOutcome const outcome = run_probe({}, {"--until-stopped", playing.string()}, [&] {
        if (fixtures::eventually([&] { return std::filesystem::exists(playing); }, 60s))
            (*pulse)->crash();
    });
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_TRUE(outcome.standard_error.starts_with("mirtel: the audio stream stopped\n")) << outcome.standard_error;
    EXPECT_EQ(other_lines(outcome.standard_error), std::vector<std::string>{}) << outcome.standard_error;
}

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
