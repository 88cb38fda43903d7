/*
 * Checks how a base layer's flat fills and gradients become drawing work for a 100 x 50 window.
 * The first test gives base_clears a list of fills and compares the exact clears it returns, in
 * order. The second gives base_rects a band with a gradient over it and recomputes the alpha
 * expected at one corner of each shaded rectangle.
 */
#include "base_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirtel::ui_host {

// For the failure messages: gtest finds it beside BaseClear.
std::ostream& operator<<(std::ostream& out, BaseClear const& clear);
std::ostream& operator<<(std::ostream& out, BaseClear const& clear) {
    return out << "(" << clear.x << ", " << clear.y << ", " << clear.width << " x " << clear.height << ": "
               << int{clear.colour.r} << " " << int{clear.colour.g} << " " << int{clear.colour.b} << " "
               << int{clear.colour.a} << ")";
}

namespace {

using ui::Colour;
using ui::Rect;

// Channels blend as premultiplied: veil over dimmed gives red 5 + 6 × 140/255 ≈ 8 and alpha 115 +
// 153 × 140/255 = 199.
constexpr Colour veil{5, 5, 7, 115};
constexpr Colour dimmed{6, 7, 10, 153};
constexpr Colour clear{0, 0, 0, 0};

TEST(BaseClears, PaintTheFillsInOrderWithTheWidestColourFirst) {
    struct Case {
        char const* name;
        std::vector<BaseLayer::Fill> fills;
        std::vector<BaseClear> expected;
    };
    // The first clear covers the whole window in the colour with the largest area: the four bands
    // take 4200 of 5000 pixels, so the hole is cleared afterwards. A far edge is exclusive: x from
    // 10.4 to 20.5 takes columns 10 to 19, since column 20 has its centre exactly at 20.5.
    Case const cases[] = {
        {"nothing: one transparent clear", {}, {{0, 0, 100, 50, clear}}},
        {"a veil over everything", {{Rect{{0, 0}, {100, 50}}, veil}}, {{0, 0, 100, 50, veil}}},
        {"bands around a hole: the hole is cleared back",
         {{Rect{{0, 0}, {100, 10}}, dimmed},
          {Rect{{0, 30}, {100, 50}}, dimmed},
          {Rect{{0, 10}, {20, 30}}, dimmed},
          {Rect{{60, 10}, {100, 30}}, dimmed}},
         {{0, 0, 100, 50, dimmed}, {20, 10, 40, 20, clear}}},
        {"a pixel is the fill's when its centre is inside",
         {{Rect{{0, 0}, {100, 50}}, dimmed}, {Rect{{10.4f, 10.6f}, {20.5f, 19.4f}}, veil}},
         {{0, 0, 100, 50, dimmed}, {10, 11, 10, 8, Colour{8, 9, 12, 199}}}},
        {"a fill over another takes its colour over the one below",
         {{Rect{{0, 0}, {100, 50}}, veil}, {Rect{{0, 0}, {30, 50}}, dimmed}},
         {{0, 0, 100, 50, veil}, {0, 0, 30, 50, Colour{8, 9, 13, 199}}}},
        {"fills beyond the window are cut at its edges",
         {{Rect{{-40, -40}, {20, 500}}, veil}},
         {{0, 0, 100, 50, clear}, {0, 0, 20, 50, veil}}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(base_clears(BaseLayer{c.fills, {}}, 100, 50), c.expected) << c.name;
}

TEST(BaseRects, BlendTheGradientsOverTheColourOfEachPartOfTheBase) {
    // A shade across a band and the hole beside it.
    ui::RingGradient const shade{{50, 25}, {{{0, 0}, veil}, {{60, 60}, clear}}, 96};
    BaseLayer const base{{{Rect{{0, 0}, {40, 50}}, dimmed}}, {shade}};
    std::vector<ShadedRect> const rects = base_rects(base, 100, 50);
    // With no rectangles the loop below would pass without checking anything.
    ASSERT_FALSE(rects.empty());
    for (ShadedRect const& rect : rects) {
        bool const over_band = rect.rect.max.x <= 40.0f;
        EXPECT_TRUE(over_band || rect.rect.min.x >= 40.0f) << "a rectangle across the band's edge";
        // At the top-left corner: the shade, fading from the veil at the
        // centre to nothing 60 points out, over the band's alpha or alone.
        float const distance = std::hypot(rect.rect.min.x - 50.0f, rect.rect.min.y - 25.0f);
        // Halfway out, at 30 points, this is 57.5; over the band the expected alpha is then 57.5 +
        // 153 × (1 − 57.5/255) = 176.
        float const shade_alpha = 115.0f * std::max(0.0f, 1.0f - distance / 60.0f);
        float const below = over_band ? 153.0f : 0.0f;
        // The linear path's own measure of a colour (see shaded_rects.cpp).
        float const alpha = rect.corners[0][3] * 32767.0f / 128.0f - 0.5f;
        EXPECT_NEAR(alpha, shade_alpha + below * (1.0f - shade_alpha / 255.0f), 2.0f)
            << rect.rect.min.x << ", " << rect.rect.min.y;
    }
    // Without a gradient there is nothing to shade, even where a fill exists.
    EXPECT_TRUE(base_rects(BaseLayer{{{Rect{{0, 0}, {40, 50}}, dimmed}}, {}}, 100, 50).empty());
}

} // namespace
} // namespace mirtel::ui_host
