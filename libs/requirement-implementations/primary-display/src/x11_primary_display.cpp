#include "mirtel/primary_display/display_choice.h"
#include "mirtel/primary_display/primary_display.h"
#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/monitors.h"

namespace mirtel::primary_display {

namespace {

// X11 has no points: the server counts in pixels, and desktop scaling is
// left to each program, so every monitor's scale is 1. The display is the
// area the capturer reads, the pointer counts from and the overlay covers,
// chosen by the one rule they all follow; the list holds it alone.
DisplayListing x11_display_listing(x11::XDisplay* display) {
    x11::Monitor const area = MIRTEL_TRY(x11::primary_area(display));
    return std::vector<ListedDisplay>{
        {.is_main = true, .scale_factor = 1.0f, .width_points = area.width, .height_points = area.height}};
}

} // namespace

support::Result<PrimaryDisplay> PrimaryDisplay::detect() {
    // Start-up can do nothing without the display: should it go while the
    // monitors are read, the process ends as every mode does then.
    support::Result<x11::DisplayConnection> const display = x11::open_display(&x11::process_ending_loss());
    if (!display)
        return std::unexpected(std::string(cannot_be_detected) + display.error());
    return primary_display_of(x11_display_listing(display->get()));
}

} // namespace mirtel::primary_display
