#pragma once

namespace mirtel::ui {

// A point or an offset in points, y growing downwards.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(Vec2, Vec2) = default;
};

// A rectangle from its top-left corner `min` to its bottom-right corner `max`.
struct Rect {
    Vec2 min;
    Vec2 max;

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }

    friend constexpr bool operator==(Rect, Rect) = default;
};

} // namespace mirtel::ui
