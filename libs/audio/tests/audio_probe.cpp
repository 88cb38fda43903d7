// Starts the audio layer as the helper does, asks for the default devices
// and their configurations, and opens a stream on each and plays it briefly,
// writing a Mirtel line for each step that fails. Standard output stays
// empty: the test reads standard error alone. The exit status is 0 when
// every step worked.
//
// With "--until-stopped <file>", both streams play on: the file is made once
// they play, and the probe waits for one to report that it stopped (the
// test takes their sound server away), then ends at once.

#include "mirtel/audio/portaudio_system.h"
#include "mirtel/support/standard_error.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace mirtel;
using namespace std::chrono_literals;

// Streams that report a failure of their own; the test's limit is far
// beyond what stopping takes.
std::atomic<int> stopped_streams = 0;
constexpr auto stop_limit = 60s;

void report_stream_failure(std::string_view error) {
    support::write_diagnostic(error);
    ++stopped_streams;
}

// Whether `result` holds a value; its failure is written out otherwise.
bool reported(auto const& result) {
    if (!result)
        support::write_diagnostic(result.error());
    return result.has_value();
}

// The default output's stream, playing; null after a failure it reported.
std::unique_ptr<audio::Stream> play_output(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_output_device();
    if (!device) {
        support::write_diagnostic("there is no default output device");
        return nullptr;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_output_configuration(*device);
    if (!reported(configuration))
        return nullptr;
    auto stream = system.build_output_stream(
        *device, *configuration, [](std::span<std::byte>) {}, report_stream_failure);
    if (!reported(stream) || !reported((*stream)->play()))
        return nullptr;
    return std::move(*stream);
}

// The default input's stream, recording; null after a failure it reported.
std::unique_ptr<audio::Stream> play_input(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_input_device();
    if (!device) {
        support::write_diagnostic("there is no default input device");
        return nullptr;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_input_configuration(*device);
    if (!reported(configuration))
        return nullptr;
    auto stream = system.build_input_stream(
        *device, *configuration, [](std::span<std::byte const>) {}, report_stream_failure);
    if (!reported(stream) || !reported((*stream)->play()))
        return nullptr;
    return std::move(*stream);
}

bool stopped_in_time() {
    auto const give_up = std::chrono::steady_clock::now() + stop_limit;
    while (stopped_streams == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(20ms);
    return stopped_streams > 0;
}

} // namespace

int main(int argc, char** argv) {
    support::Result<std::shared_ptr<audio::AudioSystem>> const system = audio::portaudio_system();
    if (!system) {
        support::write_diagnostic(system.error());
        return 1;
    }
    std::unique_ptr<audio::Stream> output = play_output(**system);
    std::unique_ptr<audio::Stream> input = play_input(**system);
    if (!output || !input)
        return 1;
    if (argc == 3 && std::string_view(argv[1]) == "--until-stopped") {
        std::ofstream(argv[2]) << "playing\n";
        // Without closing the streams: the other stream's PortAudio thread
        // may go on failing to reach the server, and closing it would wait
        // for that thread for ever.
        std::_Exit(stopped_in_time() ? 0 : 1);
    }
    return 0;
}
