#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include <X11/Xlib.h>

namespace mirtel::x11_pointer_observer {

namespace {

struct RootPointer {
    int x = 0;
    int y = 0;
    unsigned int buttons_and_modifiers = 0;
};

support::Result<RootPointer> query_pointer(::Display* display) {
    x11::ErrorTrap trap(display);
    Window root = None;
    Window child = None;
    RootPointer pointer;
    int window_x = 0;
    int window_y = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &pointer.x, &pointer.y, &window_x, &window_y,
                  &pointer.buttons_and_modifiers);
    if (std::optional<x11::ProtocolError> const error = trap.first_error())
        return std::unexpected("the X server gave no pointer position: " + x11::describe(display, *error));
    return pointer;
}

session::RequirementError cannot_read(std::string const& reason) {
    return session::RequirementError{"the pointer cannot be read: " + reason};
}

} // namespace

X11PointerObserver::X11PointerObserver(primary_display::PrimaryDisplay const& display)
    : origin_x_(display.origin_x), origin_y_(display.origin_y) {}

// X11 counts the desktop in pixels already (the primary display's scale is
// 1), so a position only needs moving to the primary display's corner.
session::RequirementResult<session::PointerSample> X11PointerObserver::pointer() {
    if (!display_) {
        support::Result<x11::DisplayConnection> opened = x11::open_display();
        if (!opened)
            return std::unexpected(cannot_read(opened.error()));
        display_ = std::move(*opened);
        lost_ = false;
        x11::survive_connection_loss(display_.get(), lost_);
    }
    support::Result<RootPointer> const pointer = query_pointer(display_.get());
    if (lost_) {
        // The next reading opens a new connection.
        display_.reset();
        return std::unexpected(cannot_read("the connection to the X server was lost"));
    }
    if (!pointer)
        return std::unexpected(session::RequirementError{pointer.error()});
    return session::PointerSample{
        .x = static_cast<double>(pointer->x) - origin_x_,
        .y = static_cast<double>(pointer->y) - origin_y_,
        .pressed = (pointer->buttons_and_modifiers & Button1Mask) != 0,
    };
}

} // namespace mirtel::x11_pointer_observer
