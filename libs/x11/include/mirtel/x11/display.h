#pragma once

#include "mirtel/support/result.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Xlib's display type, declared here so that users of this header need not
// take in Xlib's macros (None, Bool, Status...), which clash with other code.
struct _XDisplay;

namespace mirtel::x11 {

using XDisplay = ::_XDisplay;
using XAtom = unsigned long;

struct DisplayCloser {
    void operator()(XDisplay* display) const;
};

// One connection to the X server, closed when dropped. A connection belongs
// to one thread at a time: Mirtel gives each thread that talks to the server
// (the main loop, the capturer, the shortcut listener) its own.
using DisplayConnection = std::unique_ptr<XDisplay, DisplayCloser>;

class ConnectionLoss;

// Makes Xlib ready for Mirtel: it is told that several threads use it, and
// its default handlers, which end the process in their own words, are
// replaced by Mirtel's: protocol errors are reported to an ErrorTrap where
// one is set, and otherwise written to standard error; a lost connection is
// left to the connection's exit handler. open_display() does this itself;
// call it before a library opens a connection of its own (GLFW).
void install_xlib_handlers();

// Opens a connection to the display that DISPLAY names, Xlib's handlers
// installed first. With `loss`, a connection that breaks from the moment it
// is open (Xlib talks to the server inside XOpenDisplay already) hands the
// loss to it, as end_on_connection_loss() says: call it then on the thread
// that will use the connection.
support::Result<DisplayConnection> open_display(ConnectionLoss* loss = nullptr);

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

// While OpenGL is set up on a display, the display's loss can surface two
// ways that a connection's exit handler does not see. Mesa's GLX speaks to
// the server through XCB beside Xlib, and Mesa 22.3 reads some of those
// replies without looking (__glXQueryServerString, reached from
// glXChooseFBConfig and from GLFW's window creation): a server that goes in
// the middle of such a request crashes the process inside Mesa before Xlib
// learns anything. And a library that opens its own connection (GLFW in
// glfwInit) uses it before its owner can hand the loss anywhere.
//
// While one of these lives on a thread, a lost connection found by Xlib on
// that thread goes to `loss`, whichever connection it was, and a crash
// (SIGSEGV) while the watched display's connection is broken ends the process
// as the display going away. A crash with the connection intact stays the
// crash it is. One at a time, on the thread that sets the display up.
class GlSetupWatch {
public:
    explicit GlSetupWatch(ConnectionLoss& loss, XDisplay* display = nullptr);
    ~GlSetupWatch();
    GlSetupWatch(GlSetupWatch const&) = delete;
    GlSetupWatch& operator=(GlSetupWatch const&) = delete;

    // The display whose broken connection explains a crash, once known (a
    // library's own, after its initialisation gave it).
    void watch(XDisplay* display);
};

// A protocol error as Xlib reports it.
struct ProtocolError {
    unsigned char error_code = 0;
    unsigned char request_code = 0;
    unsigned char minor_code = 0;
};

// Catches the protocol errors of one connection on this thread while it
// lives, instead of writing them to standard error. Requests are
// asynchronous: call sync() (or any round trip) before asking what failed.
// Traps nest; the innermost one catches.
class ErrorTrap {
public:
    explicit ErrorTrap(XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(ErrorTrap const&) = delete;
    ErrorTrap& operator=(ErrorTrap const&) = delete;

    // Waits for every request sent so far to be answered, then gives the
    // first error caught, if any.
    std::optional<ProtocolError> sync();

    // The first error caught so far, without a round trip.
    std::optional<ProtocolError> const& first_error() const { return first_error_; }

    // For the error handler: records `error` in the innermost trap for
    // `display` on this thread; false when there is none.
    static bool catch_error(XDisplay* display, ProtocolError const& error);

private:
    XDisplay* display_;
    ErrorTrap* outer_;
    std::optional<ProtocolError> first_error_;
};

// A short text for an error, as X names it ("BadAccess (request 33)").
std::string describe(XDisplay* display, ProtocolError const& error);

// The atom of `name`, created when it does not exist yet. Xlib keeps the
// atoms it has seen, so asking again costs no round trip.
XAtom atom(XDisplay* display, char const* name);

// Names `window` `title`, both as the legacy name and as the UTF-8 name that
// window managers, trays and tools such as xdotool read.
void set_window_title(XDisplay* display, unsigned long window, std::string_view title);

} // namespace mirtel::x11
