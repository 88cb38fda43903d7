#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include "mirtel/x11/display.h"
#include "mirtel/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <optional>
#include <string>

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

std::string cannot_read(std::string const& reason) {
    return "the pointer cannot be read: " + reason;
}

} // namespace

// One connection and what its events have told since the previous reading.
// Reading the monitors would double a reading's round trips, so the primary
// area is kept until the server says the screen or the monitors changed.
class X11PointerObserver::Connection {
public:
    static support::Result<std::unique_ptr<Connection>> open() {
        std::unique_ptr<Connection> connection(new Connection);
        connection->display_ = MIRTEL_TRY(x11::open_display());
        x11::survive_connection_loss(connection->display(), connection->lost_);
        connection->follow_events();
        return connection;
    }

    // The server went away: every later call fails at once.
    bool lost() const { return lost_; }

    support::Result<session::PointerSample> sample() {
        read_events();
        if (!area_) {
            support::Result<x11::Monitor> const area = x11::primary_area(display());
            if (!area)
                return std::unexpected(cannot_read(area.error()));
            area_ = *area;
        }
        RootPointer const pointer = MIRTEL_TRY(query_pointer(display()));
        return session::PointerSample{
            .x = static_cast<double>(pointer.x) - area_->x,
            .y = static_cast<double>(pointer.y) - area_->y,
            .pressed = (pointer.buttons_and_modifiers & Button1Mask) != 0,
        };
    }

private:
    Connection() = default;

    ::Display* display() const { return display_.get(); }

    void follow_events() {
        ::Display* const display = this->display();
        Window const root = DefaultRootWindow(display);
        // A monitor that a program sets (xrandr --setmonitor) is announced by
        // the root window's ConfigureNotify alone.
        XSelectInput(display, root, StructureNotifyMask);
        int error_base = 0;
        if (XRRQueryExtension(display, &randr_event_base_, &error_base))
            XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        else
            randr_event_base_ = -1;
    }

    bool is_screen_change(XEvent const& event) const {
        return event.type == ConfigureNotify ||
               (randr_event_base_ >= 0 &&
                (event.type == randr_event_base_ + RRScreenChangeNotify || event.type == randr_event_base_ + RRNotify));
    }

    void read_events() {
        ::Display* const display = this->display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (is_screen_change(event))
                area_.reset();
        }
    }

    // Before the connection, which may set it as it closes.
    bool lost_ = false;
    x11::DisplayConnection display_;
    int randr_event_base_ = -1;
    // None until read, and again once the server announces a change.
    std::optional<x11::Monitor> area_;
};

X11PointerObserver::X11PointerObserver() = default;

X11PointerObserver::~X11PointerObserver() = default;

session::RequirementResult<session::PointerSample> X11PointerObserver::pointer() {
    if (!connection_) {
        support::Result<std::unique_ptr<Connection>> opened = Connection::open();
        if (!opened)
            return std::unexpected(session::RequirementError{cannot_read(opened.error())});
        connection_ = std::move(*opened);
    }
    support::Result<session::PointerSample> const sample = connection_->sample();
    if (connection_->lost()) {
        // The next reading opens a new connection.
        connection_.reset();
        return std::unexpected(session::RequirementError{cannot_read("the connection to the X server was lost")});
    }
    if (!sample)
        return std::unexpected(session::RequirementError{sample.error()});
    return *sample;
}

} // namespace mirtel::x11_pointer_observer
