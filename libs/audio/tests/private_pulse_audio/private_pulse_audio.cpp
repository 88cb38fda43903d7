/*
 * Runs a separate pulseaudio process for a test and points this process's environment at it. Both
 * public starters pass through one private start(), which fills a temporary directory with
 * configuration, spawns the daemon and polls for its socket before any object exists. The
 * constructor then saves and replaces HOME and PULSE_SERVER, and the destructor restores them. The
 * daemon's pid must be waited for exactly once, so the code tracks whether that has already
 * happened before it signals or waits again.
 */
#include "private_pulse_audio.h"

#include "mirtel/support/argument_vector.h"
#include "mirtel/support/os_error.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace mirtel::audio::test_fixtures {

namespace {

constexpr auto start_limit = std::chrono::seconds(60);
constexpr auto end_limit = std::chrono::seconds(5);
constexpr auto poll_interval = std::chrono::milliseconds(20);

// Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
// variable gives nullopt, which stays distinct from one set to an empty string.
std::optional<std::string> environment_value(char const* name) {
    if (char const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

void restore_environment_value(char const* name, std::optional<std::string> const& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::string file_text(std::filesystem::path const& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The daemon's environment: ours, with its own home and runtime directory.
std::vector<std::string> daemon_environment(std::string const& directory) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view const text(*entry);
        // Inherited entries are dropped before the new ones are added, so that HOME and
        // XDG_RUNTIME_DIR don't occur twice. PULSE_SERVER gets no replacement.
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_RUNTIME_DIR=") && !text.starts_with("PULSE_SERVER="))
            entries.emplace_back(text);
    }
    entries.push_back("HOME=" + directory + "/home");
    entries.push_back("XDG_RUNTIME_DIR=" + directory + "/runtime");
    return entries;
}

// The daemon's configuration script: the socket, the null sink and, when
// asked for, a source fed through a pipe as the default input.
void write_script(std::string const& directory, std::optional<std::uint32_t> microphone_rate) {
    std::ofstream script(directory + "/daemon.pa");
    // The socket path must match the one that wait_for_socket() polls and the constructor puts in
    // PULSE_SERVER.
    script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << directory << "/native\n"
           << "load-module module-null-sink sink_name=out\n";
    if (microphone_rate)
        script << "load-module module-pipe-source source_name=microphone file=" << directory
               << "/microphone format=s16le channels=1 rate=" << *microphone_rate << "\n"
               << "set-default-source microphone\n";
}

support::Result<pid_t> spawn_daemon(std::string const& directory) {
    // -n skips the default script, so only daemon.pa is loaded. --daemonize=no keeps the daemon as
    // our direct child, whose pid can be signalled and waited for, and the idle time of -1 keeps
    // it running without clients.
    support::ArgumentVector const arguments({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                             "--use-pid-file=no", "-F", directory + "/daemon.pa"});
    support::ArgumentVector const environment(daemon_environment(directory));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string const log_path = directory + "/pulseaudio.log";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open above: duplicated earlier, standard error would go to the inherited
    // standard output instead of the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself rather than setting errno.
    int const error_number = posix_spawnp(&pid, "pulseaudio", &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error_number != 0)
        return std::unexpected(std::string("pulseaudio cannot be started: ") + support::os_error_text(error_number));
    return pid;
}

// Waits until the daemon's socket exists; the reason when it ended first
// (and was collected, which `ended` tells) or took too long.
support::Result<void> wait_for_socket(std::string const& directory, pid_t daemon, bool& ended) {
    auto const deadline = std::chrono::steady_clock::now() + start_limit;
    while (!std::filesystem::exists(directory + "/native")) {
        // With WNOHANG, waitpid gives 0 while the daemon runs and its pid once it has ended. That
        // second case also reaps it, so the caller must not signal or wait for this pid
        // afterwards.
        ended = waitpid(daemon, nullptr, WNOHANG) == daemon;
        if (ended)
            return std::unexpected("pulseaudio ended at once: " + file_text(directory + "/pulseaudio.log"));
        if (std::chrono::steady_clock::now() > deadline)
            return std::unexpected("pulseaudio did not open its socket in time");
        std::this_thread::sleep_for(poll_interval);
    }
    return {};
}

// Asks with SIGTERM, polls for up to end_limit, then falls back to SIGKILL and a blocking wait.
// The daemon must not have been reaped yet, since its pid could by then belong to another process.
void end_daemon(pid_t daemon) {
    kill(daemon, SIGTERM);
    auto const deadline = std::chrono::steady_clock::now() + end_limit;
    while (waitpid(daemon, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(daemon, SIGKILL);
            waitpid(daemon, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

} // namespace

support::Result<std::unique_ptr<PrivatePulseAudio>> PrivatePulseAudio::start() {
    return start(std::nullopt);
}

support::Result<std::unique_ptr<PrivatePulseAudio>>
PrivatePulseAudio::start_with_microphone(std::uint32_t sample_rate) {
    return start(sample_rate);
}

support::Result<std::unique_ptr<PrivatePulseAudio>>
PrivatePulseAudio::start(std::optional<std::uint32_t> microphone_rate) {
    support::Result<support::test_fixtures::TemporaryDirectory> made =
        support::test_fixtures::TemporaryDirectory::make("mirtel-pulse");
    if (!made)
        return std::unexpected("no directory for pulseaudio: " + made.error());
    std::string const directory = made->path().string();
    std::filesystem::create_directory(directory + "/home");
    std::filesystem::create_directory(directory + "/runtime");
    // create_directory leaves the mode to the umask; a runtime directory is expected to be
    // accessible to its owner only (0700).
    std::filesystem::permissions(directory + "/runtime", std::filesystem::perms::owner_all);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon starts.
    std::ofstream(directory + "/home/.asoundrc") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    write_script(directory, microphone_rate);

    pid_t const daemon = MIRTEL_TRY(spawn_daemon(directory));
    bool daemon_ended = false;
    if (support::Result<void> ready = wait_for_socket(directory, daemon, daemon_ended); !ready) {
        if (!daemon_ended)
            end_daemon(daemon);
        return std::unexpected(ready.error());
    }
    // The environment changes only in this constructor, so a failed start leaves it untouched. The
    // constructor is private, which rules out std::make_unique.
    return std::unique_ptr<PrivatePulseAudio>(new PrivatePulseAudio(std::move(*made), daemon));
}

std::string PrivatePulseAudio::microphone_pipe() const {
    return (directory_.path() / "microphone").string();
}

void PrivatePulseAudio::crash() {
    if (daemon_ <= 0)
        return;
    kill(daemon_, SIGKILL);
    waitpid(daemon_, nullptr, 0);
    // Zero marks the daemon as reaped: a second crash() returns early and the destructor skips
    // end_daemon().
    daemon_ = 0;
}

// The initialisers read the old values before the body overwrites them. When two objects overlap,
// they must be destroyed in reverse order, or the later restore brings back the other's values.
PrivatePulseAudio::PrivatePulseAudio(support::test_fixtures::TemporaryDirectory directory, pid_t daemon)
    : directory_(std::move(directory)), daemon_(daemon), previous_home_(environment_value("HOME")),
      previous_pulse_server_(environment_value("PULSE_SERVER")) {
    setenv("HOME", (directory_.path() / "home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (directory_.path() / "native").string()).c_str(), 1);
}

PrivatePulseAudio::~PrivatePulseAudio() {
    restore_environment_value("HOME", previous_home_);
    restore_environment_value("PULSE_SERVER", previous_pulse_server_);
    // Runs before directory_ is destroyed, so the daemon has ended by the time its files are
    // removed.
    if (daemon_ > 0)
        end_daemon(daemon_);
}

} // namespace mirtel::audio::test_fixtures
