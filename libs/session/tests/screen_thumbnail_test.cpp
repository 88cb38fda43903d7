/*
 * Checks how ScreenThumbnail::of reduces a screenshot to 1440 grey cells, 48 across and 30 down,
 * and how two thumbnails are compared. The tests build pixel buffers by hand, so the expected
 * cells follow from known bytes: flat colours for the grey level, mixed bytes for the channel
 * order, and single white samples for the positions read. A screenshot whose buffer cannot cover
 * its size must give no thumbnail.
 */
#include "mirtel/session/screen_thumbnail.h"

#include "session_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mirtel::session {
namespace {

// Nothing here checks that pixels holds width × height × 4 bytes, which lets the tests below pass
// buffers that are too short.
Screenshot screenshot_of(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
    return Screenshot{
        .pixels = session::share_pixels(std::move(pixels)), .width = width, .height = height, .scale_factor = 2.0};
}

Screenshot one_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> pixels;
    // 97 × 61 is one pixel more than twice 48 × 30 each way, so the cells do not fall on whole
    // pixels.
    for (int i = 0; i < 97 * 61; ++i)
        pixels.insert(pixels.end(), {red, green, blue, 255});
    return screenshot_of(std::move(pixels), 97, 61);
}

TEST(ScreenThumbnail, OneColourGivesItsGreyLevelInEveryCell) {
    auto const white = ScreenThumbnail::of(one_colour(255, 255, 255));
    auto const red = ScreenThumbnail::of(one_colour(255, 0, 0));
    ASSERT_TRUE(white && red);
    EXPECT_EQ(white->cells, std::vector<std::uint8_t>(1440, 255));
    // An equal mean of 255, 0 and 0 would be 85; 76 requires the channels to be weighted.
    EXPECT_EQ(red->cells, std::vector<std::uint8_t>(1440, 76));
}

// The X server's own layout gives the same thumbnail as the same picture in
// RGBA: red and blue are read from their places, the fourth byte not at all.
TEST(ScreenThumbnail, ReadsTheServersLayoutLikeRgba) {
    std::uint32_t const width = 301;
    std::uint32_t const height = 187;
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    // The mixed bytes make the channels of a pixel differ, so that swapping red and blue would
    // show in the cells.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>((i * 2654435761U >> 11) ^ (i / 977));
    std::vector<std::uint8_t> bgrx(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        bgrx[i] = rgba[i + 2];
        bgrx[i + 1] = rgba[i + 1];
        bgrx[i + 2] = rgba[i];
        bgrx[i + 3] = static_cast<std::uint8_t>(i); // means nothing
    }
    Screenshot server_layout = screenshot_of(std::move(bgrx), width, height);
    server_layout.order = PixelOrder::Bgrx;

    auto const from_rgba = ScreenThumbnail::of(screenshot_of(std::move(rgba), width, height));
    auto const from_bgrx = ScreenThumbnail::of(server_layout);
    ASSERT_TRUE(from_rgba && from_bgrx);
    EXPECT_EQ(from_bgrx->cells, from_rgba->cells);

    // With a single pixel, all 1440 cells must sample it. Its bytes are blue 0, green 0, red 255;
    // read as RGBA they would be pure blue and miss the 76 of red.
    auto const red = ScreenThumbnail::of(Screenshot{.pixels = share_pixels(std::vector<std::uint8_t>{0, 0, 255, 0}),
                                                    .width = 1,
                                                    .height = 1,
                                                    .scale_factor = 1.0,
                                                    .order = PixelOrder::Bgrx});
    ASSERT_TRUE(red);
    EXPECT_EQ(red->cells, std::vector<std::uint8_t>(1440, 76));
}

// A 2880 × 1800 screen, black but for the nine samples of one cell: that
// cell is white and every other cell black only when exactly those pixels
// are read.
TEST(ScreenThumbnail, ReadsTheMiddlesOfTheThirdsOfEachCell) {
    struct Case {
        std::size_t cell;
        std::uint32_t xs[3];
        std::uint32_t ys[3];
    };
    // A cell is 2880 / 48 = 60 pixels wide and 1800 / 30 = 60 high, so its thirds are 20 pixels
    // and their middles lie at 10, 30 and 50. Cell 1439 is column 47 of row 29, which starts at
    // (2820, 1740); adding the same offsets gives 2830 to 2870 and 1750 to 1790.
    Case const cases[] = {
        {0, {10, 30, 50}, {10, 30, 50}},
        {1439, {2830, 2850, 2870}, {1750, 1770, 1790}},
    };
    for (auto const& c : cases) {
        std::vector<std::uint8_t> pixels(std::size_t{2880} * 1800 * 4, 0);
        for (auto const x : c.xs)
            for (auto const y : c.ys)
                for (std::size_t channel = 0; channel < 4; ++channel)
                    pixels[(std::size_t{y} * 2880 + x) * 4 + channel] = 255;
        auto const thumbnail = ScreenThumbnail::of(screenshot_of(std::move(pixels), 2880, 1800));
        ASSERT_TRUE(thumbnail);
        std::vector<std::uint8_t> expected(1440, 0);
        expected[c.cell] = 255;
        EXPECT_EQ(thumbnail->cells, expected) << "cell " << c.cell;
    }
}

TEST(ScreenThumbnail, ScreenshotWithoutPixelsToReadGivesNone) {
    struct Case {
        char const* what;
        Screenshot screenshot;
    };
    // For the largest size, a 32-bit product of width and height would wrap to 1 pixel, or 4
    // bytes, and the 64-byte buffer would seem big enough.
    Case const cases[] = {
        {"0 by 0 pixels", screenshot_of({}, 0, 0)},
        {"no rows", screenshot_of(std::vector<std::uint8_t>(16, 255), 4, 0)},
        {"no buffer", Screenshot{.pixels = nullptr, .width = 4, .height = 4, .scale_factor = 1.0}},
        {"one byte short", screenshot_of(std::vector<std::uint8_t>(4 * 4 * 4 - 1, 255), 4, 4)},
        {"the largest size with a small buffer",
         screenshot_of(std::vector<std::uint8_t>(64, 255), 4294967295u, 4294967295u)},
    };
    for (auto const& c : cases)
        EXPECT_FALSE(ScreenThumbnail::of(c.screenshot)) << c.what;
    // Exactly 64 bytes are enough for 4 × 4 pixels, so the 63-byte case above fails by that one
    // byte alone.
    EXPECT_TRUE(ScreenThumbnail::of(screenshot_of(std::vector<std::uint8_t>(4 * 4 * 4, 255), 4, 4)));
}

TEST(ScreenThumbnail, MeanAbsoluteDifferenceCountsEveryCell) {
    auto const dark = ScreenThumbnail::of(fakes::grey_screenshot(100));
    auto const light = ScreenThumbnail::of(fakes::grey_screenshot(103));
    ASSERT_TRUE(dark && light);
    EXPECT_EQ(mean_absolute_difference(*dark, *light), 3.0);
    // Swapping the arguments shows that 100 - 103 counts as 3 and does not wrap as an unsigned
    // byte.
    EXPECT_EQ(mean_absolute_difference(*light, *dark), 3.0);
    EXPECT_EQ(mean_absolute_difference(*dark, *dark), 0.0);
}

} // namespace
} // namespace mirtel::session
