#pragma once

#include "mirtel/ui/geometry.h"

namespace mirtel::ui {

// The primary display as every frame's paints and the placement see it.
// Built by the host each frame.
struct ScreenGeometry {
    // From (0, 0) to the primary display's size in points.
    Rect screen;
    // Both always (0, 0): the overlay window covers the primary display from
    // its top-left corner. Used between points and screenshot pixels.
    Vec2 frame_origin;
    Vec2 target_origin;
    // The overlay window's pixels per point.
    float scale = 1.0f;
};

// The geometry of a primary display of `width` × `height` points.
constexpr ScreenGeometry screen_geometry(float width, float height, float scale) {
    return {.screen = {{0.0f, 0.0f}, {width, height}}, .frame_origin = {}, .target_origin = {}, .scale = scale};
}

} // namespace mirtel::ui
