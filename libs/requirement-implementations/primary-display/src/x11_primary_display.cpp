#include "mirtel/primary_display/display_choice.h"
#include "mirtel/primary_display/primary_display.h"
#include "mirtel/x11/monitors.h"

#include <algorithm>
#include <iterator>

namespace mirtel::primary_display {

namespace {

// X11 has no points: the server counts in pixels, and desktop scaling is
// left to each program, so every monitor's scale is 1. A monitor counts by
// its part on the screen: the capturer reads only that part, and the pointer
// and the overlay must count from the same corner.
DisplayListing x11_display_listing(x11::XDisplay* display) {
    std::vector<x11::Monitor> const monitors = MIRTEL_TRY(x11::monitors(display));
    std::vector<ListedDisplay> listed;
    std::ranges::transform(monitors, std::back_inserter(listed), [&](x11::Monitor const& whole) {
        x11::Monitor const monitor = x11::on_screen(display, whole).value_or(whole);
        return ListedDisplay{.is_main = monitor.primary,
                             .scale_factor = 1.0f,
                             .x = monitor.x,
                             .y = monitor.y,
                             .width_points = monitor.width,
                             .height_points = monitor.height};
    });
    return listed;
}

} // namespace

support::Result<PrimaryDisplay> PrimaryDisplay::detect() {
    // Start-up can do nothing without the display: should it go while the
    // monitors are read, the process ends as every mode does then.
    support::Result<x11::DisplayConnection> const display = x11::open_display(&x11::process_ending_loss());
    if (!display)
        return std::unexpected("screen capture: " + display.error());
    return primary_display_of(x11_display_listing(display->get()));
}

} // namespace mirtel::primary_display
