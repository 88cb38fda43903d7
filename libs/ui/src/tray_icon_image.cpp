/*
 * Draws the tray icon, a speech bubble with a question mark, from geometry, and scales images to a
 * wanted size. tray_icon_image tests 16 points in each pixel against distance functions and turns
 * the hits into a grey value and an alpha. fit_image resamples an image into the middle of a
 * transparent one. In both, colour is kept separate from alpha, so edges do not darken.
 */
#include "mirtel/ui/tray_icon_image.h"

#include "mirtel/support/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mirtel::ui {

namespace {

constexpr int icon_width = 51;
constexpr int icon_height = 36;
constexpr int samples_per_side = 4;
constexpr double outline_width = 1.6;

struct Point {
    double x;
    double y;
};

// Signed distances: negative inside the shape.
double rounded_rect_distance(Point p, Point min, Point max, double radius) {
    double const cx = (min.x + max.x) / 2;
    double const cy = (min.y + max.y) / 2;
    // Measures from the inner rectangle left when the radius is taken off each side; the radius
    // may not exceed half the shorter side. For the bubble's body the inner half sizes are 14 and
    // 3.5: the middle of the top edge gives qx -14 and qy 9, so 9 + 0 - 9 = 0, and the centre
    // gives 0 - 3.5 - 9 = -12.5.
    double const qx = std::abs(p.x - cx) - ((max.x - min.x) / 2 - radius);
    double const qy = std::abs(p.y - cy) - ((max.y - min.y) / 2 - radius);
    double const outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double segment_distance(Point p, Point a, Point b) {
    double const abx = b.x - a.x;
    double const aby = b.y - a.y;
    // The nearest point on the line, held between the two ends. The ends must differ, or this
    // divides by zero.
    double const t = std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / (abx * abx + aby * aby), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * abx), p.y - (a.y + t * aby));
}

double triangle_distance(Point p, std::array<Point, 3> const& corners) {
    double edge = std::min({segment_distance(p, corners[0], corners[1]), segment_distance(p, corners[1], corners[2]),
                            segment_distance(p, corners[2], corners[0])});
    auto const side = [&](Point a, Point b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    double const s0 = side(corners[0], corners[1]);
    double const s1 = side(corners[1], corners[2]);
    double const s2 = side(corners[2], corners[0]);
    // Equal signs mean that the point is on the same side of all three edges. Both signs are
    // accepted, so the corners may run either way round.
    bool const inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    return inside ? -edge : edge;
}

double bubble_distance(Point p) {
    // The smaller signed distance is negative when the point is in either shape, which joins the
    // body and the tail into one bubble.
    return std::min(rounded_rect_distance(p, {2.5, 1.5}, {48.5, 26.5}, 9.0),
                    triangle_distance(p, {Point{11.0, 24.0}, Point{21.0, 24.0}, Point{8.5, 34.0}}));
}

// The question mark: a hook (part of a ring), a stem and a dot.
bool in_question_mark(Point p) {
    Point const centre{25.5, 10.5};
    double const radius = std::hypot(p.x - centre.x, p.y - centre.y);
    double const angle = std::atan2(p.y - centre.y, p.x - centre.x); // y grows downwards
    // Negative angles lie above the centre, so the first test takes the upper half and the right
    // side down to about 82 degrees. The second adds a little at the left from 171 degrees on,
    // which leaves the gap at the lower left.
    bool const hook =
        radius >= 3.2 && radius <= 6.4 && (angle <= std::numbers::pi / 2.2 || angle >= 0.95 * std::numbers::pi);
    bool const stem = segment_distance(p, {25.5, 15.0}, {25.5, 17.8}) <= 1.6;
    bool const dot = std::hypot(p.x - 25.5, p.y - 22.0) <= 1.9;
    return hook || stem || dot;
}

} // namespace

RgbaImage tray_icon_image() {
    RgbaImage image{icon_width, icon_height, std::vector<std::uint8_t>(icon_width * icon_height * 4)};
    constexpr double light = 242;
    constexpr double dark = 40;
    for (int y = 0; y < icon_height; ++y) {
        for (int x = 0; x < icon_width; ++x) {
            double coverage = 0;
            double grey = 0; // premultiplied by coverage
            for (int sy = 0; sy < samples_per_side; ++sy) {
                for (int sx = 0; sx < samples_per_side; ++sx) {
                    // The middle of each sample cell: 0.125, 0.375, 0.625 and 0.875 of a pixel.
                    Point const p{x + (sx + 0.5) / samples_per_side, y + (sy + 0.5) / samples_per_side};
                    double const distance = bubble_distance(p);
                    if (distance > 0)
                        continue;
                    coverage += 1;
                    // Points within outline_width of the edge form the outline, which shares the
                    // dark tone with the question mark.
                    grey += (distance > -outline_width || in_question_mark(p)) ? dark : light;
                }
            }
            std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(y * icon_width + x) * 4];
            double const samples = samples_per_side * samples_per_side;
            // Dividing by the hits and not by all 16 samples keeps edge pixels from darkening.
            // With 4 dark and 4 light hits the grey is 1128 / 8 = 141, and the alpha is about
            // half.
            std::uint8_t const value = coverage > 0 ? support::round_saturating<std::uint8_t>(grey / coverage) : 0;
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = support::round_saturating<std::uint8_t>(255 * coverage / samples);
        }
    }
    return image;
}

RgbaImage fit_image(RgbaImage const& image, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    RgbaImage fitted{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    // The smaller ratio keeps the proportions and fits both sides. A 51 by 36 image in 24 by 24 is
    // scaled by 0.47 to 24 by 16.9, with about 3.5 free above and below. The source sides must not
    // be zero.
    double const scale = std::min(static_cast<double>(width) / image.width, static_cast<double>(height) / image.height);
    double const left = (width - image.width * scale) / 2;
    double const top = (height - image.height * scale) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The source area under this pixel, averaged with alpha weights.
            double const x0 = (x - left) / scale;
            double const y0 = (y - top) / scale;
            double const x1 = (x + 1 - left) / scale;
            double const y1 = (y + 1 - top) / scale;
            std::array<double, 4> sum{};
            double count = 0;
            // Source pixels touched only in part count in full; the bounds are cut to the image so
            // that no index falls outside it.
            for (int sy = std::max(0, static_cast<int>(std::floor(y0)));
                 sy < std::min(image.height, static_cast<int>(std::ceil(y1))); ++sy) {
                for (int sx = std::max(0, static_cast<int>(std::floor(x0)));
                     sx < std::min(image.width, static_cast<int>(std::ceil(x1))); ++sx) {
                    std::uint8_t const* source = &image.pixels[static_cast<std::size_t>(sy * image.width + sx) * 4];
                    double const alpha = source[3] / 255.0;
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += source[channel] * alpha;
                    sum[3] += alpha;
                    count += 1;
                }
            }
            // Pixels outside the fitted image average nothing and stay transparent.
            double const covered =
                std::clamp((std::min(x1, 1.0 * image.width) - std::max(x0, 0.0)) *
                               (std::min(y1, 1.0 * image.height) - std::max(y0, 0.0)) / ((x1 - x0) * (y1 - y0)),
                           0.0, 1.0);
            if (count == 0 || sum[3] == 0 || covered <= 0)
                continue;
            std::uint8_t* pixel = &fitted.pixels[static_cast<std::size_t>(y * width + x) * 4];
            // Colour is divided by the alpha sum and alpha by the pixel count, so a transparent
            // source pixel thins the result without tinting it.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = support::round_saturating<std::uint8_t>(sum[channel] / sum[3]);
            pixel[3] = support::round_saturating<std::uint8_t>(255 * sum[3] / count * covered);
        }
    }
    return fitted;
}

} // namespace mirtel::ui
