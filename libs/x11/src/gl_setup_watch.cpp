#include "mirtel/x11/gl_setup_watch.h"

#include "setup_loss.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cassert>
#include <csignal>

namespace mirtel::x11 {

namespace {

// A signal handler reaches nothing but what lies outside every function:
// the display whose broken connection explains a crash while OpenGL is set
// up, and the handler that was in place before (the default, or a
// sanitizer's).
std::atomic<::Display*> crash_watched_display{nullptr};
struct sigaction replaced_crash_action;

void handle_crash(int signal, siginfo_t*, void*) {
    ::Display* const display = crash_watched_display.load();
    if (display != nullptr && xcb_connection_has_error(XGetXCBConnection(display)) != 0)
        end_process_display_gone();
    // The connection is whole: the crash is not the display's doing. The
    // handler from before takes it when the failing instruction runs again.
    sigaction(signal, &replaced_crash_action, nullptr);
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
    sigaction(SIGSEGV, &action, &replaced_crash_action);
    watch(display);
}

GlSetupWatch::~GlSetupWatch() {
    sigaction(SIGSEGV, &replaced_crash_action, nullptr);
    crash_watched_display = nullptr;
    setup_loss_of_this_thread() = nullptr;
}

void GlSetupWatch::watch(::Display* display) {
    crash_watched_display = display;
}

} // namespace mirtel::x11
