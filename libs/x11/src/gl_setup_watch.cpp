#include "mirtel/x11/gl_setup_watch.h"

#include "setup_loss.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cassert>
#include <csignal>

#include <unistd.h>

namespace mirtel::x11 {

namespace {

// A signal handler reaches nothing but what lies outside every function:
// the thread that sets OpenGL up, the display whose broken connection
// explains a crash there, and the handler that was in place before (the
// default, or a sanitizer's).
std::atomic<pid_t> watching_thread{0};
std::atomic<::Display*> crash_watched_display{nullptr};
struct sigaction replaced_crash_action;

// Only Mesa, on the thread that sets OpenGL up, reads the watched
// connection's replies without looking. A crash of the session's, the
// capturer's or the audio's thread in the same moment is a crash of its
// own, the server's going notwithstanding, and must keep its core.
bool is_display_going(::Display* display) {
    return gettid() == watching_thread.load() && display != nullptr &&
           xcb_connection_has_error(XGetXCBConnection(display)) != 0;
}

void handle_crash(int signal, siginfo_t* info, void*) {
    if (is_display_going(crash_watched_display.load()))
        end_process_display_gone();
    // Not the display's doing: the handler from before takes the crash (by
    // default the kernel's, which writes the core and ends the process by
    // the signal). A fault does so when its instruction runs again on
    // return; a signal that was sent (raise, kill) would not come again, so
    // it is sent anew, to this thread, to arrive on return.
    sigaction(signal, &replaced_crash_action, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

} // namespace

GlSetupWatch::GlSetupWatch(ConnectionLoss& loss, ::Display* display) {
    ConnectionLoss*& setup_loss = setup_loss_of_this_thread();
    assert(setup_loss == nullptr && "one set-up at a time");
    setup_loss = &loss;
    struct sigaction action {};
    action.sa_sigaction = handle_crash;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    watching_thread = gettid();
    sigaction(SIGSEGV, &action, &replaced_crash_action);
    watch(display);
}

GlSetupWatch::~GlSetupWatch() {
    sigaction(SIGSEGV, &replaced_crash_action, nullptr);
    crash_watched_display = nullptr;
    watching_thread = 0;
    setup_loss_of_this_thread() = nullptr;
}

void GlSetupWatch::watch(::Display* display) {
    crash_watched_display = display;
}

} // namespace mirtel::x11
