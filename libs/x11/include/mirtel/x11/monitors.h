#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mirtel::x11 {

// One monitor: a rectangle of the root window, in pixels. X11 monitors can
// start anywhere on the root window, not only at (0, 0).
struct Monitor {
    bool primary = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(Monitor const&) const = default;
};

// The size of the screen (the root window), in pixels.
struct ScreenSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The active monitors of the display's default screen in XRandR's order.
// Without XRandR 1.5 the whole screen is the one monitor, not primary.
support::Result<std::vector<Monitor>> monitors(XDisplay* display);

// The part of `monitor` on the screen, as large as this connection last
// heard the screen is: XRandR may place a monitor partly or wholly off the
// root window (left of or above its origin, too), and only this part can be
// read, pointed at and drawn on. None when nothing of the monitor is on the
// screen.
std::optional<Monitor> on_screen(XDisplay* display, Monitor const& monitor);

// The area Mirtel works in: the one pixel space that the screenshots, the
// pointer and the overlay share, so that a click lands where the guidance
// points. It is the primary monitor (the one XRandR marks primary, else the
// first it lists: Xvfb marks none) cut to its part on the screen. When no
// monitor is listed, or the primary one lies wholly off the screen, it is
// the whole screen: the helper then still shows, captures and watches
// somewhere rather than nowhere.
Monitor primary_area(std::span<Monitor const> listed, ScreenSize screen);

// The same for the display as it is now. The screen's size is asked of the
// server, since Xlib's own idea of it changes only on a connection that
// follows XRandR's events. Fails when the monitors cannot be listed, with
// monitors()' text.
support::Result<Monitor> primary_area(XDisplay* display);

} // namespace mirtel::x11
