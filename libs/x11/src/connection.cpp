/*
 * Opens the display that DISPLAY names and returns it in a handle that closes it; a loss goes to
 * the caller's ConnectionLoss, during the opening through this thread's set-up slot, afterwards
 * through the connection's exit handler.
 */
#include "mirtel/x11/connection.h"

#include "setup_loss.h"

#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/xlib_handlers.h"

#include "mirtel/support/text.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace mirtel::x11 {

void DisplayCloser::operator()(::Display* display) const {
    XCloseDisplay(display);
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
        ConnectionLoss*& setup_loss = setup_loss_of_this_thread();
        ConnectionLoss* const outer = setup_loss;
        if (loss != nullptr)
            setup_loss = loss;
        display = XOpenDisplay(name);
        // Put back before the result is checked, so that a failed opening leaves no pointer to
        // `loss` behind either.
        setup_loss = outer;
    }
    if (display == nullptr)
        return std::unexpected("the X display " + support::with_control_characters_escaped(name) + " cannot be opened");
    // With a null `loss`, Xlib's default exit handler stays, which ends the process, until the
    // caller sets another.
    if (loss != nullptr)
        end_on_connection_loss(display, *loss);
    return DisplayConnection(display);
}

} // namespace mirtel::x11
