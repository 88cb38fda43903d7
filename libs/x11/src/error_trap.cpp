#include "mirtel/x11/error_trap.h"

#include <X11/Xlib.h>

#include <string>

namespace mirtel::x11 {

namespace {

// The trap in force on this thread. Xlib calls the error handler on the
// thread whose call read the error, which is the thread that owns the
// connection.
thread_local ErrorTrap* innermost_trap = nullptr;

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

} // namespace mirtel::x11
