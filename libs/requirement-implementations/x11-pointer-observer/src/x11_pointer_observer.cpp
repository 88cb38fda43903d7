#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include <X11/Xlib.h>

namespace mirtel::x11_pointer_observer {

X11PointerObserver::X11PointerObserver(primary_display::PrimaryDisplay const& display)
    : origin_x_(display.origin_x), origin_y_(display.origin_y) {}

// X11 counts the desktop in pixels already (the primary display's scale is
// 1), so a position only needs moving to the primary display's corner.
session::RequirementResult<session::PointerSample> X11PointerObserver::pointer() {
    if (!display_) {
        support::Result<x11::DisplayConnection> opened = x11::open_display();
        if (!opened)
            return std::unexpected(session::RequirementError{"the pointer cannot be read: " + opened.error()});
        display_ = std::move(*opened);
    }
    ::Display* const display = display_.get();
    x11::ErrorTrap trap(display);
    Window root = None;
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
    if (std::optional<x11::ProtocolError> const error = trap.first_error())
        return std::unexpected(
            session::RequirementError{"the X server gave no pointer position: " + x11::describe(display, *error)});
    return session::PointerSample{
        .x = static_cast<double>(root_x) - origin_x_,
        .y = static_cast<double>(root_y) - origin_y_,
        .pressed = (mask & Button1Mask) != 0,
    };
}

} // namespace mirtel::x11_pointer_observer
