#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include "mirtel/x11/display.h"
#include "mirtel/x11/monitors.h"
#include "mirtel/x11/primary_area_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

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

// Raw button presses on the root window reach every client that asks,
// without a grab and whatever grab another client holds (XInput 2.1 and
// later). A server without XInput 2 gives none: the readings then rest on
// the button's state alone, and a click shorter than the time between two
// readings is missed. The opcode of XInput's events, none without them.
std::optional<int> select_raw_button_presses(::Display* display) {
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base) == False)
        return std::nullopt;
    x11::ErrorTrap trap(display);
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success)
        return std::nullopt;
    std::array<unsigned char, XIMaskLen(XI_RawButtonPress)> bits{};
    XISetMask(bits.data(), XI_RawButtonPress);
    XIEventMask mask{.deviceid = XIAllMasterDevices, .mask_len = static_cast<int>(bits.size()), .mask = bits.data()};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    if (trap.sync())
        return std::nullopt;
    return opcode;
}

// Which logical button each physical one is (a left-handed mouse swaps 1
// and 3): raw events name the physical button.
std::vector<unsigned char> pointer_mapping(::Display* display) {
    std::array<unsigned char, 256> map{};
    int const count = XGetPointerMapping(display, map.data(), static_cast<int>(map.size()));
    return {map.begin(), map.begin() + std::max(count, 0)};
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
        support::Result<x11::Monitor> const area = area_watch_->area();
        if (!area)
            return std::unexpected(cannot_read(area.error()));
        RootPointer const pointer = MIRTEL_TRY(query_pointer(display()));
        bool const pressed = (pointer.buttons_and_modifiers & Button1Mask) != 0 || left_pressed_;
        left_pressed_ = false;
        return session::PointerSample{
            .x = static_cast<double>(pointer.x) - area->x,
            .y = static_cast<double>(pointer.y) - area->y,
            .pressed = pressed,
        };
    }

private:
    Connection() = default;

    ::Display* display() const { return display_.get(); }

    void follow_events() {
        ::Display* const display = this->display();
        area_watch_.emplace(display);
        input_opcode_ = select_raw_button_presses(display);
        button_map_ = pointer_mapping(display);
    }

    bool is_left(int physical_button) const {
        return physical_button >= 1 && static_cast<std::size_t>(physical_button) <= button_map_.size() &&
               button_map_[static_cast<std::size_t>(physical_button) - 1] == Button1;
    }

    // In the order the server sent them, so that a press before a change of
    // the button mapping is read with the mapping it was made under.
    void read_events() {
        ::Display* const display = this->display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie& cookie = event.xcookie;
            if (input_opcode_ && cookie.type == GenericEvent && cookie.extension == *input_opcode_) {
                if (XGetEventData(display, &cookie) != False) {
                    auto const& raw = *static_cast<XIRawEvent const*>(cookie.data);
                    left_pressed_ = left_pressed_ || (raw.evtype == XI_RawButtonPress && is_left(raw.detail));
                    XFreeEventData(display, &cookie);
                }
            } else if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
                button_map_ = pointer_mapping(display);
            } else {
                (void)area_watch_->notice(event);
            }
        }
    }

    // Before the connection, which may set it as it closes.
    bool lost_ = false;
    x11::DisplayConnection display_;
    std::optional<int> input_opcode_;
    std::vector<unsigned char> button_map_;
    // Made once the connection's loss is in hand: it talks to the server.
    std::optional<x11::PrimaryAreaWatch> area_watch_;
    // A left press arrived since the previous reading.
    bool left_pressed_ = false;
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
