#pragma once

#include "mirtel/support/result.h"

#include <memory>

// Xlib's display type, declared here so that users of this header need not
// take in Xlib's macros (None, Bool, Status...), which clash with other code.
struct _XDisplay;

namespace mirtel::x11 {

using XDisplay = ::_XDisplay;

struct DisplayCloser {
    void operator()(XDisplay* display) const;
};

// One connection to the X server, closed when dropped. A connection belongs
// to one thread at a time: Mirtel gives each thread that talks to the server
// (the main loop, the capturer, the shortcut listener) its own.
using DisplayConnection = std::unique_ptr<XDisplay, DisplayCloser>;

class ConnectionLoss;

// Opens a connection to the display that DISPLAY names, Xlib's handlers
// installed first (install_xlib_handlers). With `loss`, a connection that
// breaks from the moment it is open (Xlib talks to the server inside
// XOpenDisplay already) hands the loss to it, as end_on_connection_loss()
// says: call it then on the thread that will use the connection.
support::Result<DisplayConnection> open_display(ConnectionLoss* loss = nullptr);

} // namespace mirtel::x11
