#include "mirtel/x11/connection_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

namespace mirtel::x11 {

namespace {

// A write to a server that went away raises SIGPIPE on the writing thread,
// which would end the process before Xlib sees the error.
void block_broken_pipe_signal() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

} // namespace

void survive_connection_loss(::Display* display, bool& lost) {
    block_broken_pipe_signal();
    XSetIOErrorExitHandler(
        display, [](::Display*, void* flag) { *static_cast<bool*>(flag) = true; }, &lost);
}

void end_on_connection_loss(::Display* display, ConnectionLoss& loss) {
    block_broken_pipe_signal();
    XSetIOErrorExitHandler(
        display, [](::Display*, void* handler) { static_cast<ConnectionLoss*>(handler)->connection_lost(); }, &loss);
}

void end_process_display_gone() {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (!ending.test_and_set()) {
        // write() and _exit() only: this may run in a signal handler.
        static constexpr char line[] = "mirtel: the display went away\n";
        ssize_t const written = write(STDERR_FILENO, line, sizeof line - 1);
        (void)written; // nothing is left to tell should it fail
        _exit(EXIT_FAILURE);
    }
    // Another thread is ending the process.
    for (;;)
        pause();
}

namespace {

class ProcessEndingLoss final : public ConnectionLoss {
public:
    [[noreturn]] void connection_lost() override { end_process_display_gone(); }
};

} // namespace

ConnectionLoss& process_ending_loss() {
    static ProcessEndingLoss loss; // nothing in it changes
    return loss;
}

} // namespace mirtel::x11
