#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/display.h"

#include <cstdint>
#include <optional>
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

// The active monitors of the display's default screen in XRandR's order.
// Without XRandR 1.5 the whole screen is the one monitor, not primary.
support::Result<std::vector<Monitor>> monitors(XDisplay* display);

// The monitor Mirtel works on: the one XRandR marks primary, else the first
// it lists (Xvfb marks none). Fails with "there is no display" when none is
// listed, and with monitors()' text when they cannot be listed.
support::Result<Monitor> primary_monitor(XDisplay* display);

// The part of `monitor` on the screen: XRandR may place a monitor partly or
// wholly off the root window (left of or above its origin, too), and only
// this part can be read, pointed at and drawn on. It is the one pixel space
// the capturer, the pointer and the overlay share. None when nothing of the
// monitor is on the screen.
std::optional<Monitor> on_screen(XDisplay* display, Monitor const& monitor);

} // namespace mirtel::x11
