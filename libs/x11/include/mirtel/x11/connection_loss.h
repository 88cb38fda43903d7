#pragma once

#include "mirtel/x11/connection.h"

namespace mirtel::x11 {

// Xlib ends the process when a connection breaks (the server went away),
// from inside whichever call found it out, and on every thread whose
// connection breaks at once. After this call a broken `display` sets `lost`
// instead, and its calls fail from then on: for connections whose loss the
// program outlives (the screen capturer's, the pointer observer's), whose
// owner looks at `lost` after its requests and closes the connection. `lost`
// must outlive the connection; it is set on the thread that uses the
// connection. Call it on that thread: it also blocks SIGPIPE there, which a
// write to a vanished server would raise.
void survive_connection_loss(XDisplay* display, bool& lost);

// What the loss of the connections a program cannot live without means for
// the whole process, decided in one place.
class ConnectionLoss {
public:
    virtual ~ConnectionLoss() = default;
    // Called on the thread whose call found the server gone, and perhaps on
    // another at the same time. It never returns: after the loss Xlib (and
    // Mesa, which draws through the same connection) are in no state to be
    // called again.
    [[noreturn]] virtual void connection_lost() = 0;
};

// After this call a broken `display` hands the loss to `loss`, which must
// outlive the connection. Call it on the thread that uses the connection:
// it also blocks SIGPIPE there.
void end_on_connection_loss(XDisplay* display, ConnectionLoss& loss);

// How every mode ends when the display it cannot live without goes away:
// one line, "mirtel: the display went away", and status 1, without exit
// handlers or destructors, which would call into Xlib and Mesa again. The
// first caller ends the process; one that comes later (another thread that
// noticed too) waits for that. Safe to call from a signal handler.
[[noreturn]] void end_process_display_gone();

// The loss of a connection with nothing to tidy first (the settings
// window's, the start-up's): the process ends as above. It lives as long as
// the process.
ConnectionLoss& process_ending_loss();

} // namespace mirtel::x11
