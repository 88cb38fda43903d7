#pragma once

#include "mirtel/support/result.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// Other programs for tests that start them: the executable under test, X
// clients, tray managers, xdotool.
namespace mirtel::support::test_fixtures {

// Starts `arguments` (the program looked up on PATH) with `environment`
// ("NAME=value" entries), its standard output and error appended to the file
// `output`; the reason when it cannot be started.
Result<pid_t> start_process(std::vector<std::string> arguments, std::vector<std::string> environment,
                            std::string const& output = "/dev/null");

// This process's environment with `settings` applied: "NAME=value" sets NAME,
// a bare "NAME" leaves it out.
std::vector<std::string> environment_with(std::vector<std::string> const& settings);

// Ends a process (SIGTERM, then SIGKILL after 5 s) and collects it.
void end_process(pid_t pid);

// What a shell command line writes to its standard output.
std::string output_of(std::string const& command_line);

// Asks `condition` every 50 ms until it holds or `limit` has passed; its
// last answer.
bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit);

} // namespace mirtel::support::test_fixtures
