#include "mirtel/x11/display.h"

#include "mirtel/support/standard_error.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <mutex>

#include <pthread.h>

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

// Xlib's own handler ends the process here already; this one only reports,
// and then the connection's exit handler decides (by default it ends the
// process, see survive_connection_loss).
int handle_lost_connection(::Display* display) {
    support::write_diagnostic("the connection to the X server " + std::string(DisplayString(display)) + " was lost");
    return 0;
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

support::Result<DisplayConnection> open_display() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(handle_protocol_error);
        XSetIOErrorHandler(handle_lost_connection);
    });
    char const* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return std::unexpected(std::string("no X display is set (DISPLAY is empty)"));
    ::Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return std::unexpected("the X display " + std::string(name) + " cannot be opened");
    return DisplayConnection(display);
}

void survive_connection_loss(::Display* display, bool& lost) {
    // A write to a server that went away raises SIGPIPE on the writing
    // thread, which would end the process before Xlib sees the error.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    XSetIOErrorExitHandler(
        display, [](::Display*, void* flag) { *static_cast<bool*>(flag) = true; }, &lost);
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

} // namespace mirtel::x11
