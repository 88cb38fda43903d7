#pragma once

#include <cstdint>

namespace mirtel::primary_display {

// The display whose pixels are the helper's one coordinate space: the
// screenshots, the pointer samples and every target count in them, from its
// top-left corner.
struct PrimaryDisplay {
    double scale_factor = 1.0; // pixels per point
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // pixels
};

} // namespace mirtel::primary_display
