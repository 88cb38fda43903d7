/*
 * Feeds small hand-written images to convert_to_rgba and compares the output byte for byte. The
 * first test walks a table of pixel layouts that differ in pixel size, byte order, channel masks
 * and row padding, each with the RGBA bytes it must give. The second passes layouts that must be
 * refused, and checks both the error text and that the output buffer is left as it was.
 */
#include "pixel_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mirtel::x11_screen_capturer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One image and its expected result. The source holds bytes_per_line bytes for each row, padding
// included, while rgba is packed at width * 4 bytes a row.
struct Case {
    char const* what;
    PixelLayout layout;
    std::uint32_t width;
    std::uint32_t height;
    Bytes source;
    Bytes rgba;
};

constexpr std::uint32_t red_565 = 0xf800;
constexpr std::uint32_t green_565 = 0x07e0;
constexpr std::uint32_t blue_565 = 0x001f;

// Padding bytes are 0xee, so stepping rows by width instead of bytes_per_line would bring them
// into the output. The unused fourth byte of some 32-bit pixels is 0x7f or 0x99, yet alpha must
// come out as 0xff. Narrow channels scale with rounding: 16 of 31 gives 16 * 255 / 31 = 131.6, so
// 132, and 32 of 63 gives 129.5, so 130. Ten-bit channels drop their two low bits: 0x200 becomes
// 0x80 and 0x004 becomes 0x01.
TEST(ConvertToRgba, ReadsEachVisualsChannelsInPlace) {
    Case const cases[] = {
        {"32 bits, blue in the lowest byte, rows padded",
         {.bits_per_pixel = 32, .bytes_per_line = 12},
         2,
         2,
         {0x30, 0x20, 0x10, 0x00, 0x03, 0x02, 0x01, 0x7f, 0xee, 0xee, 0xee, 0xee, //
          0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xee, 0xee, 0xee, 0xee},
         {0x10, 0x20, 0x30, 0xff, 0x01, 0x02, 0x03, 0xff, //
          0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff}},
        {"32 bits, most significant byte first",
         {.bits_per_pixel = 32, .bytes_per_line = 4, .most_significant_byte_first = true},
         1,
         1,
         {0x00, 0x10, 0x20, 0x30},
         {0x10, 0x20, 0x30, 0xff}},
        {"32 bits, red in the lowest byte",
         {.bits_per_pixel = 32, .bytes_per_line = 4, .red_mask = 0xff, .blue_mask = 0xff0000},
         1,
         1,
         {0x10, 0x20, 0x30, 0x99},
         {0x10, 0x20, 0x30, 0xff}},
        {"30 bits of colour in 32, wide channels keep their top bits",
         {.bits_per_pixel = 32,
          .bytes_per_line = 4,
          .red_mask = 0x3ff00000,
          .green_mask = 0x000ffc00,
          .blue_mask = 0x000003ff},
         1,
         1,
         {0x04, 0x00, 0xf8, 0x3f}, // red 0x3ff, green 0x200, blue 0x004
         {0xff, 0x80, 0x01, 0xff}},
        {"24 bits packed, rows padded",
         {.bits_per_pixel = 24, .bytes_per_line = 8},
         2,
         2,
         {0x30, 0x20, 0x10, 0x03, 0x02, 0x01, 0xee, 0xee, //
          0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xee, 0xee},
         {0x10, 0x20, 0x30, 0xff, 0x01, 0x02, 0x03, 0xff, //
          0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff}},
        {"24 bits packed, most significant byte first",
         {.bits_per_pixel = 24, .bytes_per_line = 3, .most_significant_byte_first = true},
         1,
         1,
         {0x10, 0x20, 0x30},
         {0x10, 0x20, 0x30, 0xff}},
        {"16 bits 5-6-5, narrow channels stretched to the full range",
         {.bits_per_pixel = 16,
          .bytes_per_line = 8,
          .red_mask = red_565,
          .green_mask = green_565,
          .blue_mask = blue_565},
         4,
         1,
         {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0x10, 0x84}, // red, green, blue, then 16/31, 32/63, 16/31
         {0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 132, 130, 132, 0xff}},
        {"16 bits 5-6-5, most significant byte first",
         {.bits_per_pixel = 16,
          .bytes_per_line = 2,
          .most_significant_byte_first = true,
          .red_mask = red_565,
          .green_mask = green_565,
          .blue_mask = blue_565},
         1,
         1,
         {0xf8, 0x1f}, // red full, green 0, blue full
         {0xff, 0x00, 0xff, 0xff}},
    };
    for (Case const& c : cases) {
        // The width is widened first so that the product is computed in std::size_t rather than in
        // 32 bits.
        Bytes rgba(std::size_t{c.width} * c.height * 4, 0);
        support::Result<void> const converted =
            convert_to_rgba(c.source.data(), c.layout, c.width, c.height, rgba.data());
        ASSERT_TRUE(converted) << c.what << ": " << converted.error();
        EXPECT_EQ(rgba, c.rgba) << c.what;
    }
}

TEST(ConvertToRgba, RefusesLayoutsItCannotReadAndWritesNothing) {
    struct Refused {
        PixelLayout layout;
        char const* text;
    };
    // In order: a pixel size that is not supported, an empty green mask, a green mask whose set
    // bits have a gap, and rows of 4 bytes where two 32-bit pixels need 8. The first three share
    // the format error, and only the last reports the row length.
    Refused const cases[] = {
        {{.bits_per_pixel = 12, .bytes_per_line = 8}, "the screen's pixel format cannot be read (12 bits per pixel)"},
        {{.bits_per_pixel = 32, .bytes_per_line = 8, .green_mask = 0},
         "the screen's pixel format cannot be read (32 bits per pixel)"},
        {{.bits_per_pixel = 32, .bytes_per_line = 8, .green_mask = 0xf0f0},
         "the screen's pixel format cannot be read (32 bits per pixel)"},
        {{.bits_per_pixel = 32, .bytes_per_line = 4}, "the screen image's rows are shorter than its width"},
    };
    // Eight bytes hold the 2 by 1 image at 32 bits per pixel. They are nonzero, so pixels copied
    // into the zeroed output would show up in the last check.
    Bytes const source(8, 0x55);
    for (Refused const& c : cases) {
        Bytes rgba(8, 0);
        support::Result<void> const converted = convert_to_rgba(source.data(), c.layout, 2, 1, rgba.data());
        ASSERT_FALSE(converted) << c.text;
        EXPECT_EQ(converted.error(), c.text);
        EXPECT_EQ(rgba, Bytes(8, 0));
    }
}

} // namespace
} // namespace mirtel::x11_screen_capturer
