/*
 * Starts programs with a chosen environment and output file, polls for conditions, and ends and
 * collects child processes. A test can build the environment with environment_with, pass it to
 * start_process, wait with eventually until the program is ready and give the pid to end_process,
 * which polls through eventually too.
 */
#include "subprocess.h"

#include "mirtel/support/argument_vector.h"
#include "mirtel/support/os_error.h"

#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mirtel::support::test_fixtures {

namespace {

// An entry without an equals sign comes back whole, which lets a bare name match the variable it
// is to leave out.
std::string_view name_of(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

} // namespace

Result<pid_t> start_process(std::vector<std::string> arguments, std::vector<std::string> environment,
                            std::string const& output) {
    ArgumentVector const argument_vector(arguments);
    ArgumentVector const environment_vector(std::move(environment));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in order: output is opened first, then standard error
    // becomes a duplicate of it. Reversed, errors would go to the parent's old standard output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int const error_number = posix_spawnp(&pid, arguments.front().c_str(), &actions, nullptr, argument_vector.data(),
                                          environment_vector.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number and does not report through errno.
    if (error_number != 0)
        return std::unexpected(arguments[0] + " cannot be started: " + os_error_text(error_number));
    return pid;
}

std::vector<std::string> environment_with(std::vector<std::string> const& settings) {
    std::vector<std::string> entries;
    // With A=1 and B=2 inherited and the settings A=3 and B, both old entries are dropped here and
    // only A=3 is added below.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (std::string const& setting : settings)
            replaced = replaced || name_of(*entry) == name_of(setting);
        if (!replaced)
            entries.emplace_back(*entry);
    }
    for (std::string const& setting : settings)
        if (setting.find('=') != std::string::npos)
            entries.push_back(setting);
    return entries;
}

void end_process(pid_t pid) {
    // kill gives 0 and negative pids a wider meaning, such as a whole process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // waitpid gives 0 while the child still runs. The pid, once collected, and -1, when there is
    // nothing to wait for, both end the polling.
    bool const ended = eventually([&] { return waitpid(pid, nullptr, WNOHANG) != 0; }, std::chrono::seconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string output_of(std::string const& command_line) {
    std::string output;
    if (FILE* pipe = popen(command_line.c_str(), "r")) {
        char buffer[256];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Asks once more after the deadline, so a condition met during the last sleep counts and a
    // limit of 0 still gets one check.
    return condition();
}

} // namespace mirtel::support::test_fixtures
