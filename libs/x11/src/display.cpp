#include "mirtel/x11/display.h"

#include "mirtel/support/standard_error.h"
#include "mirtel/support/text.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace mirtel::x11 {

namespace {

// The trap in force on this thread. Xlib calls the error handler on the
// thread whose call read the error, which is the thread that owns the
// connection.
thread_local ErrorTrap* innermost_trap = nullptr;

int handle_protocol_error(::Display* display, XErrorEvent* event) {
    ProtocolError const error{event->error_code, event->request_code, event->minor_code};
    if (!ErrorTrap::catch_error(display, error))
        support::write_diagnostic("an X request failed: " + describe(display, error));
    return 0;
}

// What a lost connection means on this thread while a connection is opened
// or OpenGL is set up here (GlSetupWatch), before the connections involved
// have exit handlers of their own.
thread_local ConnectionLoss* setup_loss = nullptr;

// Xlib's own handler ends the process here already, in its own words. This
// one says nothing: the connection's exit handler decides what the loss
// means (by default it ends the process; see survive_connection_loss), and
// the connection's owner reports it in its own terms, once. Only a set-up
// in progress on this thread decides here, for connections that have no
// handler of ours yet.
int handle_lost_connection(::Display*) {
    if (setup_loss != nullptr)
        setup_loss->connection_lost();
    return 0;
}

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

// Waits for the answers to every request sent so far, unless the server
// has answered the last one already (a request with a reply, such as an
// image or a monitor list): answers come in order, so every error of the
// requests before it has reached its trap, and a round trip would add
// nothing but its time.
void sync_unless_answered(::Display* display) {
    if (NextRequest(display) - 1 != LastKnownRequestProcessed(display))
        XSync(display, False);
}

} // namespace

bool ErrorTrap::catch_error(XDisplay* display, ProtocolError const& error) {
    for (ErrorTrap* trap = innermost_trap; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            if (!trap->first_error_)
                trap->first_error_ = error;
            return true;
        }
    }
    return false;
}

void DisplayCloser::operator()(::Display* display) const {
    XCloseDisplay(display);
}

void install_xlib_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(handle_protocol_error);
        XSetIOErrorHandler(handle_lost_connection);
    });
}

support::Result<DisplayConnection> open_display(ConnectionLoss* loss) {
    install_xlib_handlers();
    char const* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return std::unexpected(std::string("no X display is set (DISPLAY is empty)"));
    ::Display* display = nullptr;
    {
        // Until the connection has an exit handler of its own, the thread's
        // handler hands its loss on.
        ConnectionLoss* const outer = setup_loss;
        if (loss != nullptr)
            setup_loss = loss;
        display = XOpenDisplay(name);
        setup_loss = outer;
    }
    if (display == nullptr)
        return std::unexpected("the X display " + support::with_control_characters_escaped(name) + " cannot be opened");
    if (loss != nullptr)
        end_on_connection_loss(display, *loss);
    return DisplayConnection(display);
}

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

GlSetupWatch::GlSetupWatch(ConnectionLoss& loss, ::Display* display) {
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
    setup_loss = nullptr;
}

void GlSetupWatch::watch(::Display* display) {
    crash_watched_display = display;
}

ErrorTrap::ErrorTrap(::Display* display) : display_(display), outer_(innermost_trap) {
    innermost_trap = this;
}

ErrorTrap::~ErrorTrap() {
    sync_unless_answered(display_);
    innermost_trap = outer_;
}

std::optional<ProtocolError> ErrorTrap::sync() {
    sync_unless_answered(display_);
    return first_error_;
}

std::string describe(::Display* display, ProtocolError const& error) {
    char text[128] = {};
    XGetErrorText(display, error.error_code, text, sizeof text);
    return std::string(text) + " (request " + std::to_string(error.request_code) + "." +
           std::to_string(error.minor_code) + ")";
}

XAtom atom(::Display* display, char const* name) {
    return XInternAtom(display, name, False);
}

void set_window_title(::Display* display, unsigned long window, std::string_view title) {
    std::string const text(title);
    XStoreName(display, window, text.c_str());
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(text.data()), static_cast<int>(text.size()));
}

} // namespace mirtel::x11
