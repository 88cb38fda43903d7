// Starts the audio layer as the helper does, asks for the default devices
// and their configurations, and opens a stream on each and plays it briefly,
// writing a Mirtel line for each step that fails. Standard output stays
// empty: the test reads standard error alone. The exit status is 0 when
// every step worked.

#include "mirtel/audio/portaudio_system.h"
#include "mirtel/support/standard_error.h"

#include <span>
#include <string>

namespace {

using namespace mirtel;

bool probe_output(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_output_device();
    if (!device) {
        support::write_diagnostic("there is no default output device");
        return false;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_output_configuration(*device);
    if (!configuration) {
        support::write_diagnostic(configuration.error());
        return false;
    }
    auto stream = system.build_output_stream(
        *device, *configuration, [](std::span<std::byte>) {},
        [](std::string_view error) { support::write_diagnostic(error); });
    if (!stream) {
        support::write_diagnostic(stream.error());
        return false;
    }
    if (support::Result<void> const played = (*stream)->play(); !played) {
        support::write_diagnostic(played.error());
        return false;
    }
    return true;
}

bool probe_input(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_input_device();
    if (!device) {
        support::write_diagnostic("there is no default input device");
        return false;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_input_configuration(*device);
    if (!configuration) {
        support::write_diagnostic(configuration.error());
        return false;
    }
    auto stream = system.build_input_stream(
        *device, *configuration, [](std::span<std::byte const>) {},
        [](std::string_view error) { support::write_diagnostic(error); });
    if (!stream) {
        support::write_diagnostic(stream.error());
        return false;
    }
    if (support::Result<void> const played = (*stream)->play(); !played) {
        support::write_diagnostic(played.error());
        return false;
    }
    return true;
}

} // namespace

int main() {
    support::Result<std::shared_ptr<audio::AudioSystem>> const system = audio::portaudio_system();
    if (!system) {
        support::write_diagnostic(system.error());
        return 1;
    }
    bool const output = probe_output(**system);
    bool const input = probe_input(**system);
    return output && input ? 0 : 1;
}
