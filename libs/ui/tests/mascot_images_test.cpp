#include "mirtel/ui/mascot_images.h"

#include <gtest/gtest.h>

#include "mirtel/ui/shapes.h"

#include <cstdlib>
#include <ostream>

namespace mirtel::ui {
namespace {

// A premultiplied pixel as the window holds it.
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

std::ostream& operator<<(std::ostream& out, Pixel const& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

bool near(Pixel const& p, Colour expected, int tolerance = 1) {
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance && std::abs(p.a - expected.a) <= tolerance;
}

TEST(MascotImages, AreDrawnFacingRightWithTheEyeWhereTheGlowGoes) {
    auto const body = decode_png(mascot_body_png());
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->width, 548);
    EXPECT_EQ(body->height, 508);
    auto const at = [&](RgbaImage const& image, int x, int y) {
        std::size_t const i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
        return Pixel{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
    };
    EXPECT_EQ(at(*body, 0, 0).a, 0);
    // The eye, 23.9 points from the right edge and 67.3 from the top, is amber.
    Pixel const eye_ring = at(*body, 452 - 22, 270);
    EXPECT_TRUE(near(eye_ring, colours::amber, 8)) << eye_ring;
    // The body reaches the right edge where the arm leaves it.
    EXPECT_EQ(at(*body, 546, 307).a, 255);

    auto const shadow = decode_png(mascot_shadow_png());
    ASSERT_TRUE(shadow) << shadow.error();
    EXPECT_EQ(shadow->width, 676);
    EXPECT_EQ(shadow->height, 636);
    Pixel const middle = at(*shadow, 338, 318);
    EXPECT_GT(middle.a, 60);
    EXPECT_EQ(middle.r + middle.g + middle.b, 0);
    EXPECT_EQ(at(*shadow, 2, 2).a, 0);
}

} // namespace
} // namespace mirtel::ui
