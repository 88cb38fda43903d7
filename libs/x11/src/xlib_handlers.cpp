#include "mirtel/x11/xlib_handlers.h"

#include "setup_loss.h"

#include "mirtel/support/standard_error.h"
#include "mirtel/x11/error_trap.h"

#include <X11/Xlib.h>

#include <mutex>

namespace mirtel::x11 {

namespace {

// Xlib calls the error handler on the thread whose call read the error,
// which is the thread that owns the connection: the traps it looks in are
// that thread's.
int handle_protocol_error(::Display* display, XErrorEvent* event) {
    ProtocolError const error{event->error_code, event->request_code, event->minor_code};
    if (!ErrorTrap::catch_error(display, error))
        support::write_diagnostic("an X request failed: " + describe(display, error));
    return 0;
}

// Xlib's own handler ends the process here already, in its own words. This
// one says nothing: the connection's exit handler decides what the loss
// means (by default it ends the process; see survive_connection_loss), and
// the connection's owner reports it in its own terms, once. Only a set-up
// in progress on this thread decides here, for connections that have no
// handler of ours yet.
int handle_lost_connection(::Display*) {
    if (ConnectionLoss* const loss = setup_loss_of_this_thread(); loss != nullptr)
        loss->connection_lost();
    return 0;
}

} // namespace

ConnectionLoss*& setup_loss_of_this_thread() {
    thread_local ConnectionLoss* loss = nullptr;
    return loss;
}

void install_xlib_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(handle_protocol_error);
        XSetIOErrorHandler(handle_lost_connection);
    });
}

} // namespace mirtel::x11
