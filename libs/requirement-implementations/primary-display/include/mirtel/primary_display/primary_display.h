#pragma once

#include "mirtel/support/result.h"

#include <cstdint>

namespace mirtel::primary_display {

// The display whose pixels are the helper's one coordinate space: the
// screenshots, the pointer samples and every target count in them, from its
// top-left corner. A plain value, found once at start-up.
struct PrimaryDisplay {
    double scale_factor = 1.0; // pixels per point
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // pixels

    // The primary display of the X server that DISPLAY names (its area as
    // x11::primary_area gives it), or the text of what failed. Called on the
    // thread that starts the helper.
    static support::Result<PrimaryDisplay> detect();
};

} // namespace mirtel::primary_display
