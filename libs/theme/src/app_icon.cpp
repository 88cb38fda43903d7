/*
 * Computes the picture from formulas, with no stored bitmap. Each pixel is probed at sixteen
 * points; sample() tests a point against the shapes and gives one flat colour or nothing, and
 * app_icon() averages the answers into colour and alpha. Positions are fractions of the side, so
 * every size shows the same picture.
 */
#include "mirtel/theme/app_icon.h"

#include "mirtel/theme/colours.h"

#include <algorithm>
#include <cmath>

namespace mirtel::theme {

namespace {

// The picture in a unit square (0..1, y downwards), as a colour at a point.
// Shapes are signed distances, negative inside.

float rounded_square_distance(float x, float y, float half, float radius) {
    // qx and qy measure how far the point lies past the centre of the nearest corner's arc. With
    // half 0.5 and radius 0.22, the corner (0, 0) gives 0.22 for both, so the distance is 0.311 -
    // 0.22 = 0.091, outside; the middle gives -0.28 - 0.22 = -0.5.
    float const qx = std::abs(x - 0.5f) - half + radius;
    float const qy = std::abs(y - 0.5f) - half + radius;
    float const outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle_distance(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float ellipse_distance(float x, float y, float cx, float cy, float rx, float ry) {
    // Close enough to the true distance for shapes this round.
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
}

// The bubble's tail: a triangle below-left of the bubble.
float tail_distance(float x, float y) {
    struct Point {
        float x, y;
    };
    Point const a{0.30f, 0.62f}, b{0.46f, 0.70f}, c{0.24f, 0.84f};
    auto edge = [&](Point p, Point q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    bool const inside = edge(a, b) <= 0 && edge(b, c) <= 0 && edge(c, a) <= 0;
    return inside ? -1.0f : 1.0f;
}

struct Sample {
    Colour colour;
    bool covered;
};

Sample sample(float x, float y) {
    if (rounded_square_distance(x, y, 0.5f, 0.22f) > 0)
        return {{}, false};
    bool const eye = ellipse_distance(x, y, 0.40f, 0.45f, 0.045f, 0.075f) < 0 ||
                     ellipse_distance(x, y, 0.60f, 0.45f, 0.045f, 0.075f) < 0;
    bool const bubble = circle_distance(x, y, 0.5f, 0.46f, 0.29f) < 0 || tail_distance(x, y) < 0;
    // An eye falls through to the tile's own colour, so it looks like a hole in the amber.
    if (bubble && !eye)
        return {amber, true};
    return {panel, true};
}

} // namespace

RgbaImage app_icon(int side) {
    RgbaImage image{side, side, std::vector<std::uint8_t>(4 * static_cast<std::size_t>(side) * side)};
    // 4 × 4 samples per pixel smooth the edges.
    constexpr int grid = 4;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float sums[4] = {};
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    // The points sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, evenly about
                    // its centre, so the picture is not shifted.
                    float const u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / grid) / side;
                    float const v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / grid) / side;
                    Sample const s = sample(u, v);
                    // A point off the tile adds no colour, which keeps the rounded corners from
                    // darkening as they fade out.
                    if (!s.covered)
                        continue;
                    sums[0] += s.colour.r;
                    sums[1] += s.colour.g;
                    sums[2] += s.colour.b;
                    sums[3] += 255.0f;
                }
            }
            std::uint8_t* out = &image.pixels[4 * (static_cast<std::size_t>(y) * side + x)];
            // The number of covered points. Dividing by it, not by 16, keeps the colour straight:
            // six panel points give red 120 / 6 = 20 and alpha 1530 / 16, rounded to 96. With none
            // covered the division is skipped and the pixel stays transparent black.
            float const coverage = sums[3] / 255.0f;
            for (int channel = 0; channel < 3; ++channel)
                out[channel] =
                    coverage > 0 ? static_cast<std::uint8_t>(std::lround(sums[channel] / coverage)) : std::uint8_t{0};
            out[3] = static_cast<std::uint8_t>(std::lround(sums[3] / (grid * grid)));
        }
    }
    return image;
}

} // namespace mirtel::theme
