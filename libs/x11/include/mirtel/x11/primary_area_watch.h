#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/monitors.h"

#include <optional>

// Xlib's event type, declared here for the same reason as its display type.
union _XEvent;

namespace mirtel::x11 {

using XEvent = ::_XEvent;

// The primary area (primary_area) as one connection last read it, read again
// only once the server has said that the screen or the monitors changed:
// reading it takes two round trips (the monitors, the screen's size), which
// a caller that needs it for every capture or every pointer reading would
// otherwise pay each time, doubling their cost.
//
// The server says so with XRandR's screen, CRTC and output change events
// and with the root window's ConfigureNotify, which alone announces a
// monitor that a program sets (xrandr --setmonitor). An event comes on the
// connection ahead of the reply to any request the server handles after
// the change: after such a reply, a look at the events that came with it
// (read_events() or the caller's own loop) tells whether an area read
// before it still holds.
//
// Lives on the thread of its connection, which must outlive it.
class PrimaryAreaWatch {
public:
    // Asks the server for those events on the root window. The connection's
    // other events on the root window are no longer selected.
    explicit PrimaryAreaWatch(XDisplay* display);

    // The area, read from the server when no reading holds; monitors()'
    // failure when it cannot be read.
    support::Result<Monitor> area();

    // Whether the area last given still holds, as far as the events read so
    // far tell.
    bool holds() const { return area_.has_value(); }

    // For a caller that reads the connection's events itself: true when
    // `event` announces a change (the area is read again when next asked
    // for), false for any other, which is the caller's.
    bool notice(XEvent const& event);

    // For a caller that wants none of the connection's events itself: reads
    // those that have come, without a round trip, for what they announce,
    // and drops the others.
    void read_events();

private:
    XDisplay* display_;
    // XRandR's first event code; none without XRandR.
    std::optional<int> randr_event_base_;
    // None until read, and again once the server announces a change.
    std::optional<Monitor> area_;
};

} // namespace mirtel::x11
