/*
 * Gives the drawing and placement code its point and rectangle arithmetic, and the colours it
 * paints with. Everything is constexpr and works by value: the helpers return new points and
 * rectangles and leave their arguments alone. None of them checks that a rectangle's min lies
 * before its max, so callers handle inverted results themselves.
 */
#pragma once

#include "mirtel/theme/colours.h"
#include "mirtel/ui/geometry.h"

#include <algorithm>

namespace mirtel::ui {

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}

constexpr Vec2 centre(Rect const& r) {
    return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
}
// Overlapping as closed rectangles: shared edges count.
constexpr bool touches(Rect const& a, Rect const& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}
constexpr bool contains(Rect const& outer, Rect const& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}
constexpr bool contains(Rect const& r, Vec2 p) {
    return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
}
// A default rectangle at (0, 0) is not neutral here: united with one spanning 20 to 30 it gives 0
// to 30.
constexpr Rect united(Rect const& a, Rect const& b) {
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}
// Rectangles that don't meet give an inverted result: 0 to 10 with 20 to 30 yields min 20 and max
// 10. Check touches() first where that matters.
constexpr Rect intersected(Rect const& a, Rect const& b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}
// A negative `by` shrinks; beyond half the width or height it inverts the rectangle.
constexpr Rect grown(Rect const& r, float by) {
    return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}
constexpr Rect translated(Rect const& r, Vec2 by) {
    return {r.min + by, r.max + by};
}

// RGBA bytes with premultiplied alpha; scaled(colour, a) is the colour × a.
using theme::Colour;
using theme::scaled;

namespace colours {
inline constexpr Colour transparent{0, 0, 0, 0};
inline constexpr Colour amber = theme::amber;
inline constexpr Colour light_amber{255, 224, 77, 255};
inline constexpr Colour panel = theme::panel;
inline constexpr Colour hovered_pill{36, 38, 42, 255};
inline constexpr Colour muted_text = theme::muted_text;
inline constexpr Colour white = theme::white;
inline constexpr Colour green{48, 209, 88, 255};
inline constexpr Colour outline_grey = theme::outline_grey;
// Premultiplied, so this is white at alpha 16, not a dark grey.
inline constexpr Colour hover_veil{16, 16, 16, 16};
// The veil over the screen and the shade behind the helper.
inline constexpr Colour veil{5, 5, 7, 115};
// What surrounds a target.
inline constexpr Colour dimmed{6, 7, 10, 153};
} // namespace colours

} // namespace mirtel::ui
