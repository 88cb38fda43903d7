#pragma once

#include "mirtel/support/result.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace mirtel::system_voice_speech_synthesizer {

// A child process started with posix_spawnp (no shell), its standard output
// and error on the null device and its standard input inherited. Once its
// end has been collected it is never signalled again, since its process ID
// may by then belong to another process. Destroying it neither ends nor
// collects the process. Used by one thread at a time.
class ChildProcess {
public:
    // Runs arguments[0], found on the search path, with `arguments`. The
    // system's text when it cannot be started (for instance "No such file or
    // directory").
    static support::Result<ChildProcess> start(std::vector<std::string> const& arguments);

    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) noexcept = default;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // Asks without blocking; an ended process is collected. A failure to ask
    // counts as ended.
    bool running();
    // Kills the process unless its end was collected, then collects it.
    // Errors are ignored.
    void kill_and_collect();

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_;
    bool collected_ = false;
};

} // namespace mirtel::system_voice_speech_synthesizer
