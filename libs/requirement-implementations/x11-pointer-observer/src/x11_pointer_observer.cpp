#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include "button_recording.h"

#include "mirtel/x11/connection.h"
#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/error_trap.h"
#include "mirtel/x11/monitors.h"
#include "mirtel/x11/primary_area_watch.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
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

// Which logical button each physical one is (a left-handed mouse swaps 1
// and 3): recorded events name the physical button.
std::vector<unsigned char> pointer_mapping(::Display* display) {
    std::array<unsigned char, 256> map{};
    int const count = XGetPointerMapping(display, map.data(), static_cast<int>(map.size()));
    return {map.begin(), map.begin() + std::max(count, 0)};
}

// Whether `window` is viewable and covers the root-window point (x, y) now.
bool window_covers(::Display* display, Window window, int x, int y) {
    x11::ErrorTrap trap(display); // the window may be gone
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    int window_x = 0;
    int window_y = 0;
    Window child = None;
    if (XTranslateCoordinates(display, DefaultRootWindow(display), window, x, y, &window_x, &window_y, &child) == False)
        return false;
    return window_x >= 0 && window_y >= 0 && window_x < attributes.width && window_y < attributes.height;
}

} // namespace

// One connection and what its events have told since the previous reading.
// Reading the monitors would double a reading's round trips, so the primary
// area is kept until the server says the screen or the monitors changed.
class X11PointerObserver::Connection {
public:
    // `helper_tray` (or none) must outlive the connection.
    static support::Result<std::unique_ptr<Connection>> open(x11::HelperTray const* helper_tray) {
        std::unique_ptr<Connection> connection(new Connection(helper_tray));
        connection->display_ = MIRTEL_TRY(x11::open_display());
        x11::survive_connection_loss(connection->display(), connection->lost_);
        connection->follow_events();
        connection->recording_ = ButtonRecording::start(connection->display(), connection->lost_);
        return connection;
    }

    // The server went away: every later call fails at once.
    bool lost() const { return lost_; }

    // In pixels of `counted_from`, or of the primary area without one.
    support::Result<session::PointerSample> sample(std::optional<x11::Monitor> const& counted_from) {
        read_events();
        x11::Monitor const area = counted_from ? *counted_from : MIRTEL_TRY(primary_area());
        follow_presses();
        RootPointer const pointer = MIRTEL_TRY(query_pointer(display()));
        return reading(pointer, area);
    }

private:
    // Root-window pixels.
    struct Position {
        int x = 0;
        int y = 0;
    };

    explicit Connection(x11::HelperTray const* helper_tray) : helper_tray_(helper_tray) {}

    ::Display* display() const { return display_.get(); }

    // With a recording, a press since the previous reading is told where it
    // happened, and the button stays down from a recorded press until the
    // server says it is up; never down before the press's recording, which
    // carries its position.
    session::PointerSample reading(RootPointer const& pointer, x11::Monitor const& area) {
        bool const server_says_down = (pointer.buttons_and_modifiers & Button1Mask) != 0;
        if (!recording_)
            return counted_from(area, {pointer.x, pointer.y}, server_says_down);
        left_down_ = left_down_ && server_says_down;
        if (std::optional<Position> const press = std::exchange(press_, std::nullopt))
            return counted_from(area, *press, true);
        return counted_from(area, {pointer.x, pointer.y}, left_down_);
    }

    static session::PointerSample counted_from(x11::Monitor const& area, Position at, bool pressed) {
        return {
            .x = static_cast<double>(at.x) - area.x,
            .y = static_cast<double>(at.y) - area.y,
            .pressed = pressed,
        };
    }

    support::Result<x11::Monitor> primary_area() {
        support::Result<x11::Monitor> const area = area_watch_->area();
        if (!area)
            return std::unexpected(cannot_read(area.error()));
        return *area;
    }

    void follow_events() {
        ::Display* const display = this->display();
        area_watch_.emplace(display);
        button_map_ = pointer_mapping(display);
    }

    bool is_left(int physical_button) const {
        return physical_button >= 1 && static_cast<std::size_t>(physical_button) <= button_map_.size() &&
               button_map_[static_cast<std::size_t>(physical_button) - 1] == Button1;
    }

    // Before the recorded buttons: a press just after a change of the button
    // mapping is read with the new mapping. (One just before it, within the
    // same reading, is read with the new one too.)
    void read_events() {
        ::Display* const display = this->display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify && event.xmapping.request == MappingPointer)
                button_map_ = pointer_mapping(display);
            else
                (void)area_watch_->notice(event);
        }
    }

    // Whether a press went to the helper's tray: to its open menu, which held
    // the pointer, or onto its icon. The icon is looked for where it is now,
    // a moment after the press: a tray moves its icons only as others come
    // and go.
    bool on_helper_tray(RecordedPress const& press) const {
        if (helper_tray_ == nullptr)
            return false;
        if (helper_tray_->menu_held_pointer_at(press.time))
            return true;
        unsigned long const icon = helper_tray_->icon();
        return icon != None && window_covers(display(), icon, press.x, press.y);
    }

    // A reading tells the first press since the previous one where it
    // happened. A press on the helper's tray is passed over, so the button
    // stays up while it is held.
    void follow_presses() {
        if (!recording_)
            return;
        recorded_.clear();
        recording_->take(recorded_);
        for (RecordedPress const& press : recorded_) {
            if (!is_left(press.button) || on_helper_tray(press))
                continue;
            left_down_ = true;
            if (!press_)
                press_ = Position{press.x, press.y};
        }
    }

    x11::HelperTray const* helper_tray_;
    // Before the connections, which may set it as they close.
    bool lost_ = false;
    x11::DisplayConnection display_;
    // None when the server records nothing: the readings then rest on the
    // button's state alone, and a click shorter than the time between two
    // readings is missed, one held across a reading is taken where the
    // pointer is then, and one on the helper's tray is not told apart.
    std::unique_ptr<ButtonRecording> recording_;
    std::vector<unsigned char> button_map_;
    // Made once the connection's loss is in hand: it talks to the server.
    std::optional<x11::PrimaryAreaWatch> area_watch_;
    std::vector<RecordedPress> recorded_;
    // The left button is down since a press recorded.
    bool left_down_ = false;
    // The first left press recorded since the previous reading.
    std::optional<Position> press_;
};

X11PointerObserver::X11PointerObserver(std::shared_ptr<x11::HelperTray const> helper_tray,
                                       std::shared_ptr<x11::StepArea const> step_area)
    : helper_tray_(std::move(helper_tray)), step_area_(std::move(step_area)) {}

X11PointerObserver::~X11PointerObserver() = default;

session::RequirementResult<session::PointerSample> X11PointerObserver::pointer() {
    if (!connection_) {
        support::Result<std::unique_ptr<Connection>> opened = Connection::open(helper_tray_.get());
        if (!opened)
            return std::unexpected(session::RequirementError{cannot_read(opened.error())});
        connection_ = std::move(*opened);
    }
    support::Result<session::PointerSample> const sample =
        connection_->sample(step_area_ ? step_area_->get() : std::nullopt);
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
