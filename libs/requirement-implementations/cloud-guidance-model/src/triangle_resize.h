#pragma once

#include <cstdint>

namespace mirtel::cloud_guidance_model {

// An RGBA image with 8 bits per channel, rows of width × 4 bytes from top to
// bottom, read in place.
struct RgbaImage {
    std::uint8_t const* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Resizes `source` with a triangle (bilinear) filter, widened to cover every
// source pixel when shrinking, and drops the alpha channel on the way:
// `rgb` receives width × height × 3 bytes. The sizes are at least 1.
void resize_to_rgb(RgbaImage source, std::uint32_t width, std::uint32_t height, std::uint8_t* rgb);

} // namespace mirtel::cloud_guidance_model
