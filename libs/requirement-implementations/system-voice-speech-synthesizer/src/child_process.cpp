#include "child_process.h"

#include "mirtel/support/argument_vector.h"
#include "mirtel/support/os_error.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mirtel::system_voice_speech_synthesizer {

namespace {

// Owns the spawn settings: the null device for standard output and error,
// and a child that starts with every signal unblocked and at its default,
// whatever this process ignores or blocks.
class SpawnSettings {
public:
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_init(&attributes_);
        sigset_t no_signals;
        sigemptyset(&no_signals);
        sigset_t all_signals;
        sigfillset(&all_signals);
        posix_spawnattr_setsigmask(&attributes_, &no_signals);
        posix_spawnattr_setsigdefault(&attributes_, &all_signals);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnSettings(SpawnSettings const&) = delete;
    SpawnSettings& operator=(SpawnSettings const&) = delete;
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    posix_spawn_file_actions_t const* actions() const { return &actions_; }
    posix_spawnattr_t const* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

support::Result<ChildProcess> ChildProcess::start(std::vector<std::string> const& arguments) {
    support::ArgumentVector const argument_vector(arguments);
    SpawnSettings const settings;
    pid_t pid = -1;
    int const error_number = posix_spawnp(&pid, arguments.front().c_str(), settings.actions(), settings.attributes(),
                                          argument_vector.data(), environ);
    if (error_number != 0)
        return std::unexpected(support::os_error_text(error_number));
    return ChildProcess(pid);
}

bool ChildProcess::running() {
    if (collected_)
        return false;
    pid_t result;
    do
        result = waitpid(pid_, nullptr, WNOHANG);
    while (result == -1 && errno == EINTR);
    if (result == 0)
        return true;
    // Ended and collected now, or not ours to wait for any more (collected
    // elsewhere): either way the process ID is no longer safe to signal.
    collected_ = true;
    return false;
}

void ChildProcess::kill_and_collect() {
    if (collected_)
        return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) == -1 && errno == EINTR) {}
    collected_ = true;
}

} // namespace mirtel::system_voice_speech_synthesizer
