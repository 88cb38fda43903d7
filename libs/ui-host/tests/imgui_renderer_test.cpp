#include "imgui_renderer.h"

#include <gtest/gtest.h>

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

constexpr Colour veil{5, 5, 7, 115};
constexpr Colour dimmed{6, 7, 10, 153};
constexpr Colour clear{0, 0, 0, 0};

TEST(BaseClears, PaintTheFillsInOrderWithTheWidestColourFirst) {
    struct Case {
        char const* name;
        std::vector<BaseLayer::Fill> fills;
        std::vector<BaseClear> expected;
    };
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
        EXPECT_EQ(base_clears(BaseLayer{c.fills}, 100, 50), c.expected) << c.name;
}

} // namespace
} // namespace mirtel::ui_host
