// Stands in for the executable in the restart test. MIRTEL_PROBE_DIR names
// a directory where it leaves what each run saw.
//   first run (any arguments): opens descriptors the way a helper run has
//     them open, runs the settings process, then replaces itself;
//   "--settings": notes its run and its process name, and fails (a failing settings window must
//     not stop the restart);
//   the run after the restart: notes its arguments, open descriptors and
//     process name.

#include "mirtel/app/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string process_name() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    mirtel::app::name_after_program(argv[0]);
    std::filesystem::path const directory = std::getenv("MIRTEL_PROBE_DIR");
    std::vector<std::string> const arguments(argv + 1, argv + argc);
    if (arguments == std::vector<std::string>{"--settings"}) {
        std::ofstream(directory / "settings") << process_name() << '\n';
        return 3;
    }
    if (!std::filesystem::exists(directory / "first")) {
        std::ofstream(directory / "first") << "ran\n";
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0 || socket(AF_UNIX, SOCK_STREAM, 0) < 0)
            return 10;
        mirtel::app::run_settings_process();
        (void)mirtel::app::replace_process(argv[0], arguments).error();
        return 11;
    }
    // Listed before anything else is opened; the listing holds one itself.
    std::string descriptors;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        descriptors += entry.path().filename().string() + ' ';
    std::ofstream after(directory / "after");
    for (std::string const& argument : arguments)
        after << argument << ' ';
    after << '\n' << descriptors << '\n' << process_name() << '\n';
    return 0;
}
