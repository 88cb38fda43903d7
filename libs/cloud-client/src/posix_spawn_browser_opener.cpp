/*
 * Starts a browser command with the URL as last argument and later reports whether it failed,
 * without blocking the caller. The object owns the child through its pid, where -1 means nothing
 * is left to collect. Polling for failure or destruction collects the child, and a child still
 * running at destruction passes to a detached thread.
 */
#include "browser_opener.h"

#include "mirtel/support/argument_vector.h"
#include "mirtel/support/detached_thread.h"
#include "mirtel/support/os_error.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

extern char** environ;

namespace mirtel::cloud_client {

namespace {

std::string exit_description(int status) {
    if (WIFEXITED(status))
        return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        int const signal_number = WTERMSIG(status);
        std::string description = "signal: " + std::to_string(signal_number);
        if (char const* const name = sigabbrev_np(signal_number))
            description += std::string(" (SIG") + name + ")";
        return description;
    }
    return "wait status: " + std::to_string(status);
}

} // namespace

support::Result<BrowserOpener> BrowserOpener::start(std::vector<std::string> const& command, std::string const& url) {
    assert(!command.empty());
    std::string const& name = command.front();
    std::vector<std::string> arguments = command;
    arguments.push_back(url);
    support::ArgumentVector const argument_vector(std::move(arguments));

    pid_t pid = -1;
    // The error comes back as the return value, not through errno. No shell is involved, so
    // characters such as "&" in the URL need no quoting.
    int const error_number = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argument_vector.data(), environ);
    if (error_number != 0)
        return std::unexpected(name + " cannot open the browser: " + support::os_error_text(error_number));
    return BrowserOpener(name, pid);
}

// The source is left with -1, so its destructor returns at once and only the new object waits for
// the child.
BrowserOpener::BrowserOpener(BrowserOpener&& other) noexcept
    : name_(std::move(other.name_)), pid_(std::exchange(other.pid_, -1)) {}

BrowserOpener::~BrowserOpener() {
    if (pid_ < 0)
        return;
    // Copied because the thread may outlive this object.
    pid_t const pid = pid_;
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return; // collected now, or not ours to collect
    // Without a thread to collect it the ended browser stays a zombie until
    // Mirtel ends; a destructor has nobody to tell.
    (void)support::start_detached_thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    });
}

std::optional<std::string> BrowserOpener::failure() {
    if (pid_ < 0)
        return std::nullopt;
    int status = 0;
    pid_t const ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR))
        return std::nullopt;
    // Cleared before the status is judged: the system may reuse a collected pid, and the
    // destructor must not wait on it. A failure is therefore reported once; later calls give none.
    pid_ = -1;
    // ECHILD: someone else collected it (SIGCHLD ignored); its end is unknown.
    if (ended < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return std::nullopt;
    return name_ + " cannot open the browser: " + exit_description(status);
}

} // namespace mirtel::cloud_client
