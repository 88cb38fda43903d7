#pragma once

#include "mirtel/support/result.h"

#include "temporary_directory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace mirtel::audio::test_fixtures {

// A PulseAudio daemon of the test's own, in a directory of its own, with one
// null sink "out" (paced like a real device) as the default output and its
// monitor (or the pipe of start_with_microphone()) as the default input.
// While it lives, this process's audio clients
// reach it: PULSE_SERVER names its socket, and HOME points at a directory
// whose .asoundrc makes ALSA's default device the pulse plugin, which is
// how PortAudio gets there. Start it before the process first uses
// PortAudio, which reads the ALSA configuration only once.
class PrivatePulseAudio {
public:
    // The reason when pulseaudio cannot be started at all.
    static support::Result<std::unique_ptr<PrivatePulseAudio>> start();
    // The same, with a source fed through a pipe as the default input instead
    // of the sink's monitor: a microphone that hears what the test writes.
    static support::Result<std::unique_ptr<PrivatePulseAudio>> start_with_microphone(std::uint32_t sample_rate);

    // The pipe of start_with_microphone(): mono signed 16-bit little-endian
    // samples at its rate. The source delivers nothing while no one has the
    // pipe open for writing.
    std::string microphone_pipe() const;

    // Ends the daemon at once, as a crash would, and collects it: the sound
    // server goes away under its clients.
    void crash();

    // Ends the daemon (and waits for it), removes its directory and gives
    // the process its environment back.
    ~PrivatePulseAudio();
    PrivatePulseAudio(PrivatePulseAudio const&) = delete;
    PrivatePulseAudio& operator=(PrivatePulseAudio const&) = delete;

private:
    static support::Result<std::unique_ptr<PrivatePulseAudio>> start(std::optional<std::uint32_t> microphone_rate);
    PrivatePulseAudio(support::test_fixtures::TemporaryDirectory directory, pid_t daemon);

    support::test_fixtures::TemporaryDirectory directory_;
    pid_t daemon_;
    std::optional<std::string> previous_home_;
    std::optional<std::string> previous_pulse_server_;
};

} // namespace mirtel::audio::test_fixtures
