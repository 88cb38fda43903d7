#pragma once

#include "mirtel/support/result.h"

#include <string>
#include <vector>

namespace mirtel::app {

// The path of the running executable, or the system's reason.
support::Result<std::string> executable_path();

// Gives a run started through the kernel's link to this executable (the
// restart, the settings window the helper opens) the name of the program it
// was started as: the kernel names such a run "exe", which ps, top and
// pkill would then show and match. `program_name` is the run's argv[0],
// which the restart and the settings window keep. A run started any other
// way keeps the name it has.
void name_after_program(std::string const& program_name);

// Runs this executable with the single argument "--settings", inheriting the
// standard streams and the environment, and waits for it. Its exit status
// does not matter; a process that cannot be run or waited for is reported
// as "mirtel: the settings window: …" on standard error.
void run_settings_process();

// Replaces this process with a new run of its executable with `arguments`
// (those after the program name) and the same environment. Standard output
// and error are flushed first, and every descriptor but those two and
// standard input is closed in the new image, so nothing of this run (the
// X connections with their key grab, sockets) outlives it. Returns only on
// failure.
support::Result<void> replace_process(std::string const& program_name, std::vector<std::string> const& arguments);

} // namespace mirtel::app
