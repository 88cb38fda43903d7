/*
 * Runs this same executable again, either as a child that shows the settings window or in place of
 * the current process. Both ways execute the kernel's link to the image; the path it resolves to
 * serves the child only as its argv[0], while a replacement is given the program name it is called
 * with. The new run then calls name_after_program with that argv[0] to shed the link's name.
 */
#include "mirtel/app/process.h"

#include "mirtel/support/argument_vector.h"
#include "mirtel/support/os_error.h"
#include "mirtel/support/standard_error.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mirtel::app {

namespace {

// The kernel's own link to this process's image: it still works when the
// file was replaced on disk since the start.
constexpr char const* own_image = "/proc/self/exe";

// Marks every descriptor above standard error close-on-exec.
void close_on_exec_from(int first) {
    // The descriptors are only marked, not closed, so they all remain usable should the execv that
    // follows fail.
    if (syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: walk the descriptors this process has open.
    if (DIR* directory = opendir("/proc/self/fd")) {
        int const own = dirfd(directory);
        while (dirent const* entry = readdir(directory)) {
            int const fd = std::atoi(entry->d_name);
            // The descriptor of the listing itself is skipped, as closedir closes it. The entries
            // "." and ".." become 0 in atoi and fall below first.
            if (fd >= first && fd != own)
                fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
        }
        closedir(directory);
    }
}

} // namespace

support::Result<std::string> executable_path() {
    std::error_code error;
    std::filesystem::path const path = std::filesystem::read_symlink(own_image, error);
    if (error)
        return std::unexpected(support::os_error_text(error));
    return path.string();
}

void name_after_program(std::string const& program_name) {
    // Linux thread names have at most 15 bytes and a closing zero.
    char current[16] = {};
    if (prctl(PR_GET_NAME, current) != 0 || std::string_view(current) != std::filesystem::path(own_image).filename())
        return;
    std::string const name = std::filesystem::path(program_name).filename().string();
    if (!name.empty())
        prctl(PR_SET_NAME, name.c_str()); // the kernel keeps its first 15 bytes
}

void run_settings_process() {
    support::Result<std::string> const path = executable_path();
    if (!path) {
        support::write_diagnostic("the settings window: " + path.error());
        return;
    }
    support::ArgumentVector const arguments({*path, "--settings"});
    pid_t child = -1;
    // posix_spawn returns the error number instead of setting errno, so the message is made from
    // the returned value.
    int const spawn_error = posix_spawn(&child, own_image, nullptr, nullptr, arguments.data(), environ);
    if (spawn_error != 0) {
        support::write_diagnostic("the settings window: " + support::os_error_text(spawn_error));
        return;
    }
    // A signal can interrupt the wait while the window is still open; EINTR therefore waits again.
    while (waitpid(child, nullptr, 0) < 0) {
        if (errno != EINTR) {
            support::write_diagnostic("the settings window: " + support::os_error_text(errno));
            return;
        }
    }
}

support::Result<void> replace_process(std::string const& program_name, std::vector<std::string> const& arguments) {
    std::vector<std::string> texts{program_name};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    support::ArgumentVector const argument_vector(std::move(texts));
    // execv discards this process's memory, and with it any output still buffered, so the flushing
    // has to come first.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    close_on_exec_from(STDERR_FILENO + 1);
    // Comes back only on failure, which is why errno is read without a test.
    execv(own_image, argument_vector.data());
    return std::unexpected(support::os_error_text(errno));
}

} // namespace mirtel::app
