#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mirtel::session {

// A capture of the primary display. The pixels are RGBA, 8 bits per channel,
// premultiplied alpha, rows from top to bottom without padding, so
// width × height × 4 bytes when the capture is sound. They are immutable and
// shared: copying a Screenshot shares them.
struct Screenshot {
    std::shared_ptr<std::vector<std::uint8_t> const> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale_factor = 1.0; // pixels per point
};

} // namespace mirtel::session
