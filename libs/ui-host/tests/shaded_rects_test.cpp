/*
 * Checks the rectangles that shaded_rects() makes of ring gradients against a reference picture,
 * painted here in plain code from the same gradients' triangle meshes. The first two tests run
 * over one shared table of gradients and backgrounds. One compares both results pixel by pixel in
 * whole colour levels; the other holds the rectangles to their area, to one tile and to exact
 * colour planes. The last test uses gradients of its own to pin down which ones shadeable()
 * accepts.
 */
#include "shaded_rects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace mirtel::ui_host {
namespace {

using ui::Colour;
using ui::Rect;
using ui::RingGradient;
using ui::Vec2;

// Colours are premultiplied: meshes_over() adds them without multiplying by alpha, so no channel
// may exceed its alpha.
constexpr Colour veil{5, 5, 7, 115};
constexpr Colour clear{0, 0, 0, 0};
constexpr int width = 400;
constexpr int height = 300;

// The eye's ring: transparent inside and out, amber at 0.68 of the radius.
RingGradient glow_ring(Vec2 centre, float radius, std::uint8_t strength) {
    // Scaling red, green and blue along with alpha keeps the colour premultiplied: strength 66
    // gives {66, 55, 2, 66}, the divisions cutting down.
    Colour const amber{strength, static_cast<std::uint8_t>(strength * 214 / 255),
                       static_cast<std::uint8_t>(strength / 25), strength};
    return {centre,
            {{{0.08f * radius, 0.08f * radius}, clear},
             {{0.68f * radius, 0.68f * radius}, amber},
             {{radius, radius}, clear}},
            128};
}

// The halo around the eye: from its centre point outwards.
RingGradient halo(Vec2 centre, float radius) {
    return {
        centre,
        {{{0, 0}, {115, 106, 68, 115}}, {{0.45f * radius, 0.45f * radius}, {31, 26, 1, 31}}, {{radius, radius}, clear}},
        128};
}

// The shade behind the helper: flat inside an ellipse, fading over 240 points.
RingGradient shade(Vec2 centre, Vec2 radii) {
    // The ring at the centre has the same colour as the first one of the loop (t = 0), which is
    // what makes the ellipse flat inside.
    RingGradient gradient{centre, {{{0, 0}, veil}}, 96};
    for (int m = 0; m <= 16; ++m) {
        float const t = static_cast<float>(m) / 16.0f;
        // The factor falls smoothly from 1 to 0: 0.84 at t = 0.25, 0.5 at t = 0.5. Both radii grow
        // by the same amount, not in proportion, so 120 by 70 ends at 360 by 310.
        gradient.rings.push_back(
            {{radii.x + 240.0f * t, radii.y + 240.0f * t}, theme::scaled(veil, 1.0f - (3.0f - 2.0f * t) * t * t)});
    }
    return gradient;
}

using Picture = std::vector<std::array<float, 4>>; // premultiplied, 0 … 1, rows from the top

// What the gradients' meshes paint over `below`, at every pixel's centre:
// each triangle's colours blended across it, as a rasteriser does.
Picture meshes_over(std::vector<RingGradient> const& gradients, Colour below) {
    Picture picture(static_cast<std::size_t>(width) * height,
                    {below.r / 255.0f, below.g / 255.0f, below.b / 255.0f, below.a / 255.0f});
    for (RingGradient const& gradient : gradients) {
        ui::Mesh const mesh = ui::ring_gradient_mesh(gradient);
        // Each gradient gets a transparent layer of its own, blended over the picture once when
        // complete. Blending triangle by triangle would count a pixel on a shared edge twice.
        std::vector<std::array<float, 4>> top(picture.size(), {0, 0, 0, 0});
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            ui::Vertex const& a = mesh.vertices[mesh.indices[i]];
            ui::Vertex const& b = mesh.vertices[mesh.indices[i + 1]];
            ui::Vertex const& c = mesh.vertices[mesh.indices[i + 2]];
            // Twice the triangle's signed area. Its sign follows the winding, and dividing by it
            // makes the weights inside positive for either winding.
            float const area = (b.position.x - a.position.x) * (c.position.y - a.position.y) -
                               (b.position.y - a.position.y) * (c.position.x - a.position.x);
            // A triangle without area covers no pixel, and the weights would divide by zero.
            if (area == 0.0f)
                continue;
            // The bounding box is cut to the picture, as rings may reach past the window. For a
            // triangle wholly outside, the loops run zero times.
            int const left =
                std::max(0, static_cast<int>(std::floor(std::min({a.position.x, b.position.x, c.position.x}))));
            int const right =
                std::min(width, static_cast<int>(std::ceil(std::max({a.position.x, b.position.x, c.position.x}))));
            int const up =
                std::max(0, static_cast<int>(std::floor(std::min({a.position.y, b.position.y, c.position.y}))));
            int const down =
                std::min(height, static_cast<int>(std::ceil(std::max({a.position.y, b.position.y, c.position.y}))));
            for (int y = up; y < down; ++y)
                for (int x = left; x < right; ++x) {
                    Vec2 const p{x + 0.5f, y + 0.5f};
                    auto const weight = [&](Vec2 from, Vec2 to) {
                        // The share of the corner opposite the edge. For a (0, 0), b (4, 0), c (0,
                        // 4) and the pixel centre (0.5, 0.5), the area value is 16 and the weights
                        // are 0.75, 0.125 and 0.125.
                        return ((to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x)) / area;
                    };
                    float const wa = weight(b.position, c.position);
                    float const wb = weight(c.position, a.position);
                    float const wc = weight(a.position, b.position);
                    if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
                        continue;
                    // Assigned, not added: weights of zero count as inside, so two triangles can
                    // both reach a pixel on their common edge.
                    auto& pixel = top[static_cast<std::size_t>(y) * width + x];
                    pixel = {(wa * a.colour.r + wb * b.colour.r + wc * c.colour.r) / 255.0f,
                             (wa * a.colour.g + wb * b.colour.g + wc * c.colour.g) / 255.0f,
                             (wa * a.colour.b + wb * b.colour.b + wc * c.colour.b) / 255.0f,
                             (wa * a.colour.a + wb * b.colour.a + wc * c.colour.a) / 255.0f};
                }
        }
        // Premultiplied "over": the first gradient in the list lies lowest.
        for (std::size_t i = 0; i < picture.size(); ++i)
            for (std::size_t c = 0; c < 4; ++c)
                picture[i][c] = top[i][c] + picture[i][c] * (1.0f - top[i][3]);
    }
    return picture;
}

// The levels llvmpipe's linear path makes of a rectangle's colours at the
// centre of pixel (x, y): its colour trunc(v × 32767) / 128, cut down.
std::array<int, 4> levels_at(ShadedRect const& rect, int x, int y) {
    float const fx = (x + 0.5f - rect.rect.min.x) / rect.rect.width();
    float const fy = (y + 0.5f - rect.rect.min.y) / rect.rect.height();
    std::array<int, 4> levels{};
    for (std::size_t c = 0; c < 4; ++c) {
        // Three corners fix the plane; corner 2, the bottom right, is not read. The exact-plane
        // test below makes sure it agrees with the others.
        float const v = rect.corners[0][c] + (rect.corners[1][c] - rect.corners[0][c]) * fx +
                        (rect.corners[3][c] - rect.corners[0][c]) * fy;
        // For example 1.0 gives 255, but 0.5 gives 16383 / 128 = 127, where rounding 127.5 gives
        // 128. Hence the tolerance of one level in the comparison.
        levels[c] = static_cast<int>(v * 32767.0f) / 128;
    }
    return levels;
}

struct Case {
    std::string name;
    std::vector<RingGradient> gradients;
    Colour below;
};

std::vector<Case> const cases{
    {"the glow's ring over the veil", {glow_ring({300, 220}, 330, 66)}, veil},
    {"a wide ring, reaching past the window", {glow_ring({350, 250}, 900, 60)}, veil},
    {"a small, steep ring", {glow_ring({200, 150}, 90, 66)}, clear},
    {"the halo, from its centre point", {halo({200, 150}, 100)}, veil},
    {"the shade behind the helper", {shade({260, 200}, {120, 70})}, clear},
    {"shade, ring and halo one over the other",
     {shade({260, 200}, {120, 70}), glow_ring({300, 220}, 330, 60), halo({300, 220}, 100)},
     clear},
};

TEST(ShadedRects, MeetTheGradientsMeshesWithinALevel) {
    for (Case const& c : cases) {
        Picture const expected = meshes_over(c.gradients, c.below);
        std::vector<ShadedRect> const rects =
            shaded_rects(c.gradients, c.below, Rect{{0, 0}, {float{width}, float{height}}});
        std::vector<bool> covered(expected.size(), false);
        // The largest difference of the whole case, so that a mismatch reports once and not for
        // thousands of pixels.
        int worst = 0;
        for (ShadedRect const& rect : rects)
            for (int y = static_cast<int>(rect.rect.min.y); y < static_cast<int>(rect.rect.max.y); ++y)
                for (int x = static_cast<int>(rect.rect.min.x); x < static_cast<int>(rect.rect.max.x); ++x) {
                    // The loops leave out the max edges, so neighbours that share an edge do not
                    // count as overlapping.
                    std::size_t const at = static_cast<std::size_t>(y) * width + x;
                    EXPECT_FALSE(covered[at]) << c.name << ": two rectangles over " << x << ", " << y;
                    covered[at] = true;
                    std::array<int, 4> const levels = levels_at(rect, x, y);
                    for (std::size_t k = 0; k < 4; ++k)
                        worst = std::max(worst,
                                         std::abs(levels[k] - static_cast<int>(std::lround(expected[at][k] * 255.0f))));
                }
        // Where no rectangle lies the colour below stays: the meshes paint
        // nothing there, or next to nothing.
        std::array<int, 4> const below{c.below.r, c.below.g, c.below.b, c.below.a};
        for (std::size_t at = 0; at < expected.size(); ++at)
            for (std::size_t k = 0; !covered[at] && k < 4; ++k)
                worst = std::max(worst, std::abs(below[k] - static_cast<int>(std::lround(expected[at][k] * 255.0f))));
        EXPECT_LE(worst, 1) << c.name;
    }
}

TEST(ShadedRects, AreExactPlanesInsideTheAreaThatNeverCrossATile) {
    Rect const area{{30, 20}, {370, 290}};
    for (Case const& c : cases)
        for (ShadedRect const& rect : shaded_rects(c.gradients, c.below, area)) {
            EXPECT_TRUE(ui::contains(area, rect.rect)) << c.name;
            // The first and the last tile touched must be the same, with tiles of 64. From 64 to
            // 128 both are 1; from 30 to 70 they are 0 and 1, which fails.
            EXPECT_EQ(std::floor(rect.rect.min.x / 64), std::ceil(rect.rect.max.x / 64) - 1) << c.name;
            EXPECT_EQ(std::floor(rect.rect.min.y / 64), std::ceil(rect.rect.max.y / 64) - 1) << c.name;
            auto const [top_left, top_right, bottom_right, bottom_left] = rect.corners;
            for (std::size_t k = 0; k < 4; ++k) {
                // What llvmpipe compares, in float arithmetic.
                EXPECT_EQ(top_right[k] - top_left[k], bottom_right[k] - bottom_left[k]) << c.name;
                EXPECT_EQ(bottom_left[k] - top_left[k], bottom_right[k] - top_right[k]) << c.name;
                // A plane has its extremes at the corners, so checking these four bounds the
                // colour over the whole rectangle.
                for (std::array<float, 4> const& corner : rect.corners) {
                    EXPECT_GE(corner[k], 0.0f) << c.name;
                    EXPECT_LE(corner[k], 1.0f) << c.name;
                }
            }
        }
}

// The gradient with one ring's colour changed. (Through at(): GCC 12 takes
// front() and back() of a copied vector for writes past an empty one.)
RingGradient with_ring_colour(RingGradient gradient, std::size_t ring, Colour colour) {
    // The gradient is taken by value, so the caller's own stays as it was.
    gradient.rings.at(ring).colour = colour;
    return gradient;
}

TEST(ShadedRects, TakeGradientsWhoseColourNeverJumps) {
    RingGradient const ring = glow_ring({0, 0}, 100, 66);
    RingGradient const solid_edge = with_ring_colour(ring, ring.rings.size() - 1, veil);
    // Ring 0 has a radius of 8 here, so a solid colour on it jumps at the edge of the hole. The
    // halo and the shade also start solid, but at radius 0, where there is no hole.
    RingGradient const solid_hole = with_ring_colour(ring, 0, veil);
    RingGradient shrinking = ring;
    // Only x shrinks, from 8 to 5, while y grows from 8 to 70: one axis is enough to be refused.
    shrinking.rings[1].radii = {5, 70};
    RingGradient one_ring = ring;
    one_ring.rings.resize(1);
    struct Shadeable {
        char const* name;
        RingGradient gradient;
        bool shadeable;
    };
    Shadeable const table[] = {
        {"a ring, transparent inside and out", ring, true},
        {"from the centre point", halo({0, 0}, 50), true},
        {"ellipses that grow by the same amount", shade({0, 0}, {100, 40}), true},
        {"an outer ring that is not transparent", solid_edge, false},
        {"an inner ring that is not transparent", solid_hole, false},
        {"a ring narrower than the one inside it", shrinking, false},
        {"a single ring", one_ring, false},
    };
    for (Shadeable const& c : table)
        EXPECT_EQ(shadeable(c.gradient), c.shadeable) << c.name;
}

} // namespace
} // namespace mirtel::ui_host
