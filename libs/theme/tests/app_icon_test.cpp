/*
 * Probes single pixels of the icon at both sizes in use, at places given as fractions of the side
 * so that one set of checks fits both.
 */
#include "mirtel/theme/app_icon.h"

#include "mirtel/theme/colours.h"

#include <gtest/gtest.h>

namespace mirtel::theme {
namespace {

bool is(std::uint8_t const* pixel, Colour colour) {
    return pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b && pixel[3] == colour.a;
}

TEST(AppIcon, IsAnAmberBubbleWithDarkEyesOnADarkTileWithTransparentCorners) {
    for (int const side : {256, 72}) {
        SCOPED_TRACE(side);
        RgbaImage const icon = app_icon(side);
        ASSERT_EQ(icon.width, side);
        ASSERT_EQ(icon.height, side);
        ASSERT_EQ(icon.pixels.size(), 4u * side * side);
        EXPECT_EQ(icon.pixel(0, 0)[3], 0);
        EXPECT_EQ(icon.pixel(side - 1, side - 1)[3], 0);
        // At side 256 this is row 12, well above the bubble's circle, which starts at 0.46 - 0.29
        // = 0.17 of the side.
        EXPECT_TRUE(is(icon.pixel(side / 2, side / 20), panel));
        EXPECT_TRUE(is(icon.pixel(side / 2, side * 30 / 100), amber));
        EXPECT_TRUE(is(icon.pixel(side * 40 / 100, side * 45 / 100), panel));
    }
}

} // namespace
} // namespace mirtel::theme
