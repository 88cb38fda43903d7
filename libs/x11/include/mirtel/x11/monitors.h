#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/display.h"

#include <cstdint>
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

} // namespace mirtel::x11
