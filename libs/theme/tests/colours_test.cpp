/*
 * Pins the rounding and the limits of both colour operations with exact values, including alphas
 * and factors outside the normal range.
 */
#include "mirtel/theme/colours.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirtel::theme {
namespace {

TEST(Colours, ScalingRoundsEveryChannelAndClamps) {
    struct Case {
        char const* name;
        Colour colour;
        float a;
        Colour expected;
    };
    // One half is added before the cut: 255 × 0.5 + 0.5 = 128, while 214 × 0.5 + 0.5 = 107.5 is
    // cut to 107.
    Case const cases[] = {
        {"half of amber rounds halves up", amber, 0.5f, {128, 107, 5, 128}},
        {"zero gives transparent", white, 0.0f, {0, 0, 0, 0}},
        {"one keeps the colour", panel, 1.0f, panel},
        {"above one clamps", Colour{200, 10, 0, 200}, 2.0f, {255, 20, 0, 255}},
        {"below zero clamps", white, -1.0f, {0, 0, 0, 0}},
        {"NaN gives transparent", white, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(scaled(c.colour, c.a), c.expected) << c.name;
}

TEST(Colours, StraightAlphaUndoesThePremultiplication) {
    // Read from the highest byte down: alpha FF, blue 0A, green D6, red FF. An opaque colour keeps
    // its channels.
    EXPECT_EQ(straight_alpha(amber), 0xFF0AD6FFu);
    // Half-transparent amber: 128/128 → 255, 107/128 → 213, 5/128 → 10.
    EXPECT_EQ(straight_alpha(scaled(amber, 0.5f)), 0x800AD5FFu);
    // Each channel equals the alpha, so it is full white at alpha 16: 16 × 255 / 16 = 255.
    EXPECT_EQ(straight_alpha(Colour{16, 16, 16, 16}), 0x10FFFFFFu);
    EXPECT_EQ(straight_alpha(Colour{}), 0u);
    // A channel above its alpha is not a premultiplied colour; it saturates.
    EXPECT_EQ(straight_alpha(Colour{200, 0, 0, 100}), 0x640000FFu);
}

} // namespace
} // namespace mirtel::theme
