#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/display.h"
#include "mirtel/x11/monitors.h"

namespace mirtel::primary_display {

// The monitor that PrimaryDisplay::detect() would choose on `display`, read
// anew on each call (for the capturer, whose rectangle follows the monitors
// as they are when it captures). Called on the thread that owns `display`.
support::Result<x11::Monitor> x11_primary_monitor(x11::XDisplay* display);

} // namespace mirtel::primary_display
