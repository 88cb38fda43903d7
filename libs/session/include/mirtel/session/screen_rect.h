#pragma once

namespace mirtel::session {

// A rectangle in pixels of the primary display, from its top-left corner: the
// space of screenshots, pointer samples, step targets and the helper frame.
struct ScreenRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    // Inclusive on all four edges; a NaN coordinate is never contained.
    bool contains(double px, double py) const { return x <= px && px <= x + width && y <= py && py <= y + height; }

    bool operator==(ScreenRect const&) const = default;
};

} // namespace mirtel::session
