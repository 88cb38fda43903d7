#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <cstdint>

namespace mirtel::x11_screen_capturer {

// How a screen image lays out its pixels: what X reports for a true-colour
// visual (bits per pixel, row stride, byte order and the channel masks).
struct PixelLayout {
    int bits_per_pixel = 32;
    std::size_t bytes_per_line = 0;
    bool most_significant_byte_first = false;
    std::uint32_t red_mask = 0xff0000;
    std::uint32_t green_mask = 0x00ff00;
    std::uint32_t blue_mask = 0x0000ff;
};

// Whether each pixel's bytes lie in memory as blue, green, red and one byte
// that means nothing: depth 24 in 32-bit pixels, least significant byte
// first, the layout of nearly every X screen today.
bool is_blue_green_red_x(PixelLayout const& layout);

// Whether convert_to_rgba can read `layout` for an image `width` pixels
// wide: the text of its failure if not.
support::Result<void> check_layout(PixelLayout const& layout, std::uint32_t width);

// Converts `width` × `height` pixels of `source` to RGBA with alpha 255,
// rows top to bottom, 4 × width bytes per row, into `rgba`. Channels of
// fewer than 8 bits are stretched to the full range, wider ones keep their
// top 8 bits. Fails, writing nothing, for a layout it cannot read: 8, 16, 24
// and 32 bits per pixel with non-empty contiguous masks are read.
support::Result<void> convert_to_rgba(std::uint8_t const* source, PixelLayout const& layout, std::uint32_t width,
                                      std::uint32_t height, std::uint8_t* rgba);

} // namespace mirtel::x11_screen_capturer
