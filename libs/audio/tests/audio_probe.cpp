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

// Whether `result` holds a value; its failure is written out otherwise.
bool reported(auto const& result) {
    if (!result)
        support::write_diagnostic(result.error());
    return result.has_value();
}

bool probe_output(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_output_device();
    if (!device) {
        support::write_diagnostic("there is no default output device");
        return false;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_output_configuration(*device);
    if (!reported(configuration))
        return false;
    auto stream = system.build_output_stream(
        *device, *configuration, [](std::span<std::byte>) {},
        [](std::string_view error) { support::write_diagnostic(error); });
    return reported(stream) && reported((*stream)->play());
}

bool probe_input(audio::AudioSystem& system) {
    std::optional<audio::Device> const device = system.default_input_device();
    if (!device) {
        support::write_diagnostic("there is no default input device");
        return false;
    }
    support::Result<audio::StreamConfiguration> const configuration = system.default_input_configuration(*device);
    if (!reported(configuration))
        return false;
    auto stream = system.build_input_stream(
        *device, *configuration, [](std::span<std::byte const>) {},
        [](std::string_view error) { support::write_diagnostic(error); });
    return reported(stream) && reported((*stream)->play());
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
