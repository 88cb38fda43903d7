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

// Xlib's own handler ends the process here already. This one says nothing:
// the connection's exit handler decides what the loss means (by default it
// ends the process; see survive_connection_loss), and the connection's owner
// reports it in its own terms, once.
int handle_lost_connection(::Display*) {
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
