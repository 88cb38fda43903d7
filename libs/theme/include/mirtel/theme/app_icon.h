#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirtel::theme {

// An image as rows of RGBA bytes, top row first, with straight (not
// premultiplied) alpha, as window icons and textures take it.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width × height × 4

    // The four bytes of the pixel at column x, row y.
    std::uint8_t const* pixel(int x, int y) const { return &pixels[4 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Mirtel's mark, drawn at `side` × `side` pixels: an amber speech bubble
// with two eyes on a dark rounded tile. The window icon (256) and the
// settings sidebar's logo (72) are both this picture. Any thread.
RgbaImage app_icon(int side = 256);

} // namespace mirtel::theme
