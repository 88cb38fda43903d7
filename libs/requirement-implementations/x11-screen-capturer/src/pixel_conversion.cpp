/*
 * Turns rows of screen pixels into tightly packed RGBA bytes. convert_to_rgba first has
 * check_layout vet the layout, then picks one of two loops: a fast one that moves whole 32-bit
 * words, or a general one that assembles each pixel from its bytes and extracts the channels by
 * mask. Both loops rely on that check: they test neither row length nor masks themselves. No state
 * is kept between calls.
 */
#include "pixel_conversion.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace mirtel::x11_screen_capturer {

namespace {

// One channel's place in a pixel value and how to bring it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t channel_mask)
        : mask(channel_mask), shift(std::countr_zero(channel_mask)), bits(std::popcount(channel_mask)) {}

    // An empty mask has a shift of 32, which would be undefined on a 32-bit value, so it is ruled
    // out first. 0x00ff00 shifts down to 0xff, 8 ones for 8 bits, and passes; 0xf0f0 shifts to
    // 0xf0f, only 4 low ones for 8 bits, and fails.
    bool contiguous() const { return mask != 0 && std::countr_one(mask >> shift) == bits; }

    std::uint8_t value(std::uint32_t pixel) const {
        std::uint32_t const raw = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(raw >> (bits - 8));
        // Scales with rounding to nearest: for 5 bits max is 31, so 16 becomes (4080 + 15) / 31 =
        // 132 and 31 becomes 255. An empty mask would divide by zero here.
        std::uint32_t const max = (1u << bits) - 1;
        return static_cast<std::uint8_t>((raw * 255 + max / 2) / max);
    }
};

std::uint32_t read_pixel(std::uint8_t const* at, int bytes, bool most_significant_byte_first) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < bytes; ++i) {
        // Takes the most significant byte first in either order: bytes 12 34 (hex) give 0x1234
        // when that byte leads in memory, otherwise 0x3412.
        int const byte = most_significant_byte_first ? i : bytes - 1 - i;
        pixel = (pixel << 8) | at[byte];
    }
    return pixel;
}

void convert_any(std::uint8_t const* source, PixelLayout const& layout, std::uint32_t width, std::uint32_t height,
                 std::uint8_t* rgba) {
    Channel const red(layout.red_mask);
    Channel const green(layout.green_mask);
    Channel const blue(layout.blue_mask);
    int const bytes = layout.bits_per_pixel / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row starts from the stride, which skips any padding; `rgba` just runs on, as the
        // output has none.
        std::uint8_t const* from = source + y * layout.bytes_per_line;
        for (std::uint32_t x = 0; x < width; ++x, from += bytes, rgba += 4) {
            std::uint32_t const pixel = read_pixel(from, bytes, layout.most_significant_byte_first);
            rgba[0] = red.value(pixel);
            rgba[1] = green.value(pixel);
            rgba[2] = blue.value(pixel);
            rgba[3] = 255;
        }
    }
}

// Bytes B, G, R, X in memory become R, G, B, 255.
std::uint32_t common_pixel_as_rgba(std::uint8_t const* from) {
    std::uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    // Bytes 10 20 30 (hex) and any fourth load as 0x..302010 on a little-endian machine, become
    // 0xff102030 and are stored as 30 20 10 ff. A big-endian machine would load them the other way
    // round.
    return 0xff000000u | ((pixel >> 16) & 0xffu) | (pixel & 0xff00u) | ((pixel & 0xffu) << 16);
}

// Whole-word indices and unaliased rows let the compiler vectorise this.
void convert_common_row(std::uint8_t const* __restrict from, std::uint8_t* __restrict to, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t const converted = common_pixel_as_rgba(from + 4 * x);
        std::memcpy(to + 4 * x, &converted, 4);
    }
}

void convert_common(std::uint8_t const* source, PixelLayout const& layout, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* rgba) {
    // A size_t row index makes the offsets size_t too, rather than 32-bit products.
    for (std::size_t y = 0; y < height; ++y)
        convert_common_row(source + y * layout.bytes_per_line, rgba + y * width * 4, width);
}

} // namespace

bool is_blue_green_red_x(PixelLayout const& layout) {
    // The masks describe the pixel as a number: in a little-endian image its
    // lowest byte, blue, comes first in memory.
    return layout.bits_per_pixel == 32 && !layout.most_significant_byte_first && layout.red_mask == 0xff0000 &&
           layout.green_mask == 0x00ff00 && layout.blue_mask == 0x0000ff;
}

support::Result<void> check_layout(PixelLayout const& layout, std::uint32_t width) {
    int const bits = layout.bits_per_pixel;
    bool const readable_size = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    bool const readable_masks = Channel(layout.red_mask).contiguous() && Channel(layout.green_mask).contiguous() &&
                                Channel(layout.blue_mask).contiguous();
    if (!readable_size || !readable_masks)
        return std::unexpected("the screen's pixel format cannot be read (" + std::to_string(bits) +
                               " bits per pixel)");
    // Padding is allowed, a short row is not: 1366 pixels of 24 bits need 4098 bytes, so a stride
    // of 4100 passes.
    if (std::size_t{width} * static_cast<std::size_t>(bits / 8) > layout.bytes_per_line)
        return std::unexpected(std::string("the screen image's rows are shorter than its width"));
    return {};
}

support::Result<void> convert_to_rgba(std::uint8_t const* source, PixelLayout const& layout, std::uint32_t width,
                                      std::uint32_t height, std::uint8_t* rgba) {
    MIRTEL_TRY(check_layout(layout, width));
    // One shuffle per pixel, which the compiler vectorises, for the layout
    // of nearly every X screen.
    if (std::endian::native == std::endian::little && is_blue_green_red_x(layout))
        convert_common(source, layout, width, height, rgba);
    else
        convert_any(source, layout, width, height, rgba);
    return {};
}

} // namespace mirtel::x11_screen_capturer
