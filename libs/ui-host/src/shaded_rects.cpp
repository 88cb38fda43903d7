#include "shaded_rects.h"

#include <algorithm>
#include <cmath>

namespace mirtel::ui_host {

namespace {

using ui::Rect;
using ui::Vec2;

// Which Mesa these numbers were read in, and why each holds: docs/software-rasteriser.md.
// llvmpipe bins the framebuffer in tiles of 64 × 64 pixels from its
// top-left corner, and takes its linear path tile by tile.
constexpr int tile = 64;
// How far a rectangle's even colour may stray from the gradients', in
// levels of 0 … 255 as estimated below (from above: the pixels stay within
// about one level).
constexpr float tolerance = 1.5f;
// The unit of every colour value: sums and differences of such values
// below 1 are exact in float arithmetic.
constexpr float unit = 1.0f / 65536.0f;
// The linear path turns a colour value v into the level
// trunc(v × 32767) / 128, cut down: 255.99 v rather than 255 v rounded. It
// is given (255 v + 0.5) × 128 / 32767 instead, which it turns into 255 v
// rounded, as the triangles' path does.
constexpr float level_scale = 255.0f * 128.0f / 32767.0f;
constexpr float level_offset = 0.5f * 128.0f / 32767.0f;

Rgba rgba(ui::Colour c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

float steepest(Rgba const& v) {
    return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2]), std::abs(v[3])});
}

float to_unit(float value) {
    return std::round(value / unit) * unit;
}

bool is_point(Vec2 radii) {
    return radii.x == 0.0f && radii.y == 0.0f;
}

// Where a rectangle lies against one ring.
enum class Side {
    Outside,
    Across,
    Inside,
};

// A gradient as a colour at every point, and what makes its colour bend.
class Field {
public:
    explicit Field(ui::RingGradient const& gradient);

    Rect const& bounds() const { return bounds_; }
    Rgba colour_at(Vec2 point) const;

    // How far an even colour across `cell` may stray from the gradient's,
    // in levels; how much of that comes from the rings crossing it (the
    // rest from the rings' curves); whether the gradient paints there.
    struct Estimate {
        float error = 0.0f;
        float from_crossing = 0.0f;
        bool painted = false;
    };
    Estimate estimate(Rect const& cell) const;

    // The direction in which the colour changes at `point`, roughly.
    Vec2 across(Vec2 point) const;

private:
    struct Ring {
        Vec2 radii;   // 0 for the centre point
        Vec2 inverse; // 1 / radii; 0 for the centre point
        Rgba colour;
        float bend = 0.0f; // how much the slope changes across it, levels per pixel
    };
    struct Band {
        float steepest = 0.0f; // levels per pixel
        bool transparent = false;
    };

    Side side(Ring const& ring, Rect const& cell) const;

    Vec2 centre_;
    Rect bounds_;
    std::vector<Ring> rings_;
    std::vector<Band> bands_; // bands_[b] lies between rings_[b] and rings_[b + 1]
    float narrowest_ = 1.0f;  // of the rings' ellipses: the smaller radius over the larger
};

Field::Field(ui::RingGradient const& gradient)
    : centre_(gradient.centre), bounds_{gradient.centre - gradient.rings.back().radii,
                                        gradient.centre + gradient.rings.back().radii} {
    std::vector<Rgba> slopes;
    for (std::size_t i = 0; i < gradient.rings.size(); ++i) {
        Vec2 const radii = gradient.rings[i].radii;
        Vec2 const inverse = is_point(radii) ? Vec2{} : Vec2{1.0f / radii.x, 1.0f / radii.y};
        if (!is_point(radii))
            narrowest_ = std::min(narrowest_, std::min(radii.x, radii.y) / std::max(radii.x, radii.y));
        rings_.push_back({radii, inverse, rgba(gradient.rings[i].colour)});
        if (i == 0)
            continue;
        Vec2 const previous = gradient.rings[i - 1].radii;
        float const width = std::min(radii.x - previous.x, radii.y - previous.y);
        Rgba slope;
        for (std::size_t c = 0; c < 4; ++c)
            slope[c] = (rings_[i].colour[c] - rings_[i - 1].colour[c]) * 255.0f / width;
        slopes.push_back(slope);
        bands_.push_back({steepest(slope), gradient.rings[i].colour == ui::colours::transparent &&
                                               gradient.rings[i - 1].colour == ui::colours::transparent});
    }
    // Outside the outer ring and inside a first ring that is not a point
    // nothing is painted: a slope of 0. The centre point is a cone's tip.
    for (std::size_t i = 0; i < rings_.size(); ++i) {
        Rgba const inner = i == 0 ? Rgba{} : slopes[i - 1];
        Rgba const outer = i < slopes.size() ? slopes[i] : Rgba{};
        Rgba change;
        for (std::size_t c = 0; c < 4; ++c)
            change[c] = outer[c] - inner[c];
        rings_[i].bend = steepest(change) * (is_point(rings_[i].radii) ? 2.0f : 1.0f);
    }
}

Rgba Field::colour_at(Vec2 point) const {
    if (!ui::contains(bounds_, point))
        return {};
    Vec2 const offset = point - centre_;
    if (offset.x == 0.0f && offset.y == 0.0f)
        return is_point(rings_.front().radii) ? rings_.front().colour : Rgba{};
    // The point's distance from the centre over the ring's in the same
    // direction, squared: above 1 beyond the ring.
    auto const beyond = [&](Ring const& ring) {
        float const x = offset.x * ring.inverse.x;
        float const y = offset.y * ring.inverse.y;
        return x * x + y * y;
    };
    auto const outer = std::ranges::partition_point(
        rings_, [&](Ring const& ring) { return is_point(ring.radii) || beyond(ring) > 1.0f; });
    if (outer == rings_.begin() || outer == rings_.end())
        return {};
    Ring const& inner = *(outer - 1);
    // Along the ray from the centre through the point, which lies at 1,
    // the rings lie at these.
    float const to_inner = is_point(inner.radii) ? 0.0f : 1.0f / std::sqrt(beyond(inner));
    float const to_outer = 1.0f / std::sqrt(beyond(*outer));
    float const f = (1.0f - to_inner) / (to_outer - to_inner);
    Rgba colour;
    for (std::size_t c = 0; c < 4; ++c)
        colour[c] = inner.colour[c] + (outer->colour[c] - inner.colour[c]) * f;
    return colour;
}

Side Field::side(Ring const& ring, Rect const& cell) const {
    // In the ring's own measure, where it is the unit circle.
    Vec2 const scale = is_point(ring.radii) ? Vec2{1.0f, 1.0f} : ring.inverse;
    float const left = (cell.min.x - centre_.x) * scale.x;
    float const right = (cell.max.x - centre_.x) * scale.x;
    float const top = (cell.min.y - centre_.y) * scale.y;
    float const bottom = (cell.max.y - centre_.y) * scale.y;
    float const near_x = std::clamp(0.0f, left, right);
    float const near_y = std::clamp(0.0f, top, bottom);
    float const near = near_x * near_x + near_y * near_y;
    if (is_point(ring.radii))
        return near == 0.0f ? Side::Across : Side::Outside;
    float const far = std::max(left * left, right * right) + std::max(top * top, bottom * bottom);
    if (far <= 1.0f)
        return Side::Inside;
    return near >= 1.0f ? Side::Outside : Side::Across;
}

Vec2 Field::across(Vec2 point) const {
    // Square to the outer ring's ellipse through the point.
    Vec2 const radii = rings_.back().radii;
    Vec2 const normal{(point.x - centre_.x) * radii.y * radii.y, (point.y - centre_.y) * radii.x * radii.x};
    float const length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    if (length == 0.0f)
        return {1.0f, 0.0f};
    return {normal.x / length, normal.y / length};
}

Field::Estimate Field::estimate(Rect const& cell) const {
    // The rings are nested: the cell lies outside the first few, across
    // the next few and inside the rest.
    auto const first_across =
        std::ranges::partition_point(rings_, [&](Ring const& ring) { return side(ring, cell) == Side::Outside; });
    auto const first_inside = std::partition_point(first_across, rings_.end(),
                                                   [&](Ring const& ring) { return side(ring, cell) != Side::Inside; });
    std::size_t const across_from = static_cast<std::size_t>(first_across - rings_.begin());
    std::size_t const inside_from = static_cast<std::size_t>(first_inside - rings_.begin());
    Estimate estimate;
    float slope = 0.0f;
    for (std::size_t b = across_from == 0 ? 0 : across_from - 1; b < inside_from && b < bands_.size(); ++b) {
        slope = std::max(slope, bands_[b].steepest);
        estimate.painted = estimate.painted || !bands_[b].transparent;
    }
    if (!estimate.painted)
        return estimate;
    Vec2 const normal = across(ui::centre(cell));
    float const w = cell.width();
    float const h = cell.height();
    // Across the rings the cell is `depth` deep. A plane through its
    // corners misses a colour that bends where rings cross it as the line
    // through the colours at the near and the far side misses the bent
    // line: at a bend, by the sum of every bend's size times its distance
    // from one side and the point's from the other, over the depth.
    float const depth = std::abs(normal.x) * w + std::abs(normal.y) * h;
    Vec2 const offset = ui::centre(cell) - centre_;
    float const distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    std::array<float, 32> along{}; // where each crossing ring lies across the cell, from its near side
    std::size_t const crossing = inside_from - across_from;
    bool const measured = distance > depth && crossing <= along.size();
    for (std::size_t i = 0; measured && i < crossing; ++i) {
        Ring const& ring = rings_[across_from + i];
        Vec2 const direction{offset.x / distance, offset.y / distance};
        float const reach = is_point(ring.radii)
                                ? 0.0f
                                : 1.0f / std::sqrt(direction.x * ring.inverse.x * direction.x * ring.inverse.x +
                                                   direction.y * ring.inverse.y * direction.y * ring.inverse.y);
        along[i] = std::clamp(reach - (distance - depth / 2.0f), 0.0f, depth);
    }
    for (std::size_t at = 0; at < crossing; ++at) {
        float miss = 0.0f;
        for (std::size_t i = 0; i < crossing; ++i) {
            // Unmeasured, every bend lies in the middle.
            float const near = measured ? std::min(along[at], along[i]) : depth / 2.0f;
            float const far = measured ? std::max(along[at], along[i]) : depth / 2.0f;
            miss += rings_[across_from + i].bend * near * (depth - far) / depth;
        }
        estimate.from_crossing = std::max(estimate.from_crossing, miss);
    }
    // The rings' curves bend the lines of equal colour: by the cell's length
    // along them squared over eight times their radius, taken as the
    // distance to the centre shrunk by the ellipses' narrowness.
    float const length = std::abs(normal.y) * w + std::abs(normal.x) * h;
    float const near_x = std::clamp(centre_.x, cell.min.x, cell.max.x) - centre_.x;
    float const near_y = std::clamp(centre_.y, cell.min.y, cell.max.y) - centre_.y;
    float const radius = std::max(std::sqrt(near_x * near_x + near_y * near_y) * narrowest_, 0.5f);
    estimate.error = estimate.from_crossing + slope * length * length / (8.0f * radius);
    return estimate;
}

class Tiler {
public:
    Tiler(std::span<ui::RingGradient const> gradients, ui::Colour below)
        : below_(rgba(below)), corners_(corners_across * corners_across) {
        fields_.reserve(gradients.size());
        for (ui::RingGradient const& gradient : gradients)
            fields_.emplace_back(gradient);
    }

    // Starts on the tile whose top-left corner is at (x, y).
    void start_tile(int x, int y) {
        tile_x_ = x;
        tile_y_ = y;
        ++tile_number_;
    }

    Rect bounds() const {
        Rect united = fields_.front().bounds();
        for (Field const& field : fields_)
            united = ui::united(united, field.bounds());
        return united;
    }

    void cover(Rect const& cell) {
        float error = 0.0f;
        Field const* worst = nullptr;
        Field::Estimate worst_estimate;
        for (Field const& field : fields_) {
            if (!ui::touches(field.bounds(), cell))
                continue;
            Field::Estimate const estimate = field.estimate(cell);
            if (!estimate.painted)
                continue;
            error += estimate.error;
            if (worst == nullptr || estimate.error > worst_estimate.error) {
                worst = &field;
                worst_estimate = estimate;
            }
        }
        if (worst == nullptr)
            return;
        float const w = cell.width();
        float const h = cell.height();
        if (error <= tolerance || (w <= 1.0f && h <= 1.0f)) {
            rects_.push_back({cell, shade(cell)});
            return;
        }
        // Halve the side that makes most of the error: across a ring the
        // cell's depth across it, along the curves its length along them.
        Vec2 const normal = worst->across(ui::centre(cell));
        bool const crossing = worst_estimate.from_crossing * 2.0f >= worst_estimate.error;
        float const x_share = crossing ? std::abs(normal.x) * w : std::abs(normal.y) * w;
        float const y_share = crossing ? std::abs(normal.y) * h : std::abs(normal.x) * h;
        if (h <= 1.0f || (w > 1.0f && x_share >= y_share)) {
            float const middle = cell.min.x + std::floor(w / 2.0f);
            cover({cell.min, {middle, cell.max.y}});
            cover({{middle, cell.min.y}, cell.max});
        } else {
            float const middle = cell.min.y + std::floor(h / 2.0f);
            cover({cell.min, {cell.max.x, middle}});
            cover({{cell.min.x, middle}, cell.max});
        }
    }

    std::vector<ShadedRect> take() { return std::move(rects_); }

private:
    // The gradients over the colour below at `point`.
    Rgba blended_at(Vec2 point) const {
        Rgba colour = below_;
        for (Field const& field : fields_) {
            Rgba const top = field.colour_at(point);
            for (std::size_t c = 0; c < 4; ++c)
                colour[c] = top[c] + colour[c] * (1.0f - top[3]);
        }
        return colour;
    }

    // The same at a corner of the tile (whole pixels), which neighbouring
    // rectangles share: worked out once.
    Rgba corner_colour(Vec2 point) {
        Corner& corner = corners_[static_cast<std::size_t>(static_cast<int>(point.y) - tile_y_) * corners_across +
                                  static_cast<std::size_t>(static_cast<int>(point.x) - tile_x_)];
        if (corner.tile_number != tile_number_)
            corner = {blended_at(point), tile_number_};
        return corner.colour;
    }

    // The even colour across `cell` that best meets the colours at its
    // corners, lifted or lowered half the way to the colour in its middle
    // (where a curved colour strays furthest from them), in units, as the
    // linear path takes it, kept within 0 … 1.
    std::array<Rgba, 4> shade(Rect const& cell) {
        Rgba const top_left = corner_colour(cell.min);
        Rgba const top_right = corner_colour({cell.max.x, cell.min.y});
        Rgba const bottom_right = corner_colour(cell.max);
        Rgba const bottom_left = corner_colour({cell.min.x, cell.max.y});
        Rgba const middle = blended_at(ui::centre(cell));
        std::array<Rgba, 4> corners;
        for (std::size_t c = 0; c < 4; ++c) {
            float const corners_mean = (top_left[c] + top_right[c] + bottom_right[c] + bottom_left[c]) / 4.0f;
            float const mean = (corners_mean + middle[c]) / 2.0f;
            float const across = (top_right[c] - top_left[c] + bottom_right[c] - bottom_left[c]) / 2.0f;
            float const along = (bottom_left[c] - top_left[c] + bottom_right[c] - top_right[c]) / 2.0f;
            float const right = to_unit(across * level_scale);
            float const down = to_unit(along * level_scale);
            float start = to_unit((mean - across / 2.0f - along / 2.0f) * level_scale + level_offset);
            float const lowest = std::min({start, start + right, start + down, start + right + down});
            if (lowest < 0.0f)
                start -= lowest;
            float const highest = std::max({start, start + right, start + down, start + right + down});
            if (highest > 1.0f)
                start -= highest - 1.0f;
            corners[0][c] = start;
            corners[1][c] = start + right;
            corners[2][c] = start + right + down;
            corners[3][c] = start + down;
        }
        return corners;
    }

    static constexpr std::size_t corners_across = tile + 1;
    struct Corner {
        Rgba colour;
        unsigned tile_number = 0; // of the tile it was worked out for
    };

    Rgba below_;
    std::vector<Field> fields_;
    std::vector<ShadedRect> rects_;
    std::vector<Corner> corners_;
    int tile_x_ = 0;
    int tile_y_ = 0;
    unsigned tile_number_ = 0;
};

} // namespace

bool shadeable(ui::RingGradient const& gradient) {
    std::vector<ui::RingGradient::Ring> const& rings = gradient.rings;
    if (rings.size() < 2 || rings.back().colour != ui::colours::transparent)
        return false;
    if (!is_point(rings.front().radii) && rings.front().colour != ui::colours::transparent)
        return false;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        Vec2 const radii = rings[i].radii;
        if (i == 0 ? !is_point(radii) && !(radii.x > 0.0f && radii.y > 0.0f)
                   : !(radii.x > rings[i - 1].radii.x && radii.y > rings[i - 1].radii.y))
            return false;
    }
    return true;
}

std::vector<ShadedRect> shaded_rects(std::span<ui::RingGradient const> gradients, ui::Colour below, Rect const& area) {
    if (gradients.empty())
        return {};
    Tiler tiler(gradients, below);
    Rect const covered = ui::intersected(tiler.bounds(), area);
    int const left = static_cast<int>(std::floor(covered.min.x));
    int const top = static_cast<int>(std::floor(covered.min.y));
    int const right = static_cast<int>(std::ceil(covered.max.x));
    int const bottom = static_cast<int>(std::ceil(covered.max.y));
    if (left >= right || top >= bottom)
        return {};
    auto const tile_start = [](int pixel) { return pixel - ((pixel % tile) + tile) % tile; };
    for (int y = tile_start(top); y < bottom; y += tile)
        for (int x = tile_start(left); x < right; x += tile) {
            tiler.start_tile(x, y);
            tiler.cover(
                {{static_cast<float>(std::max(x, left)), static_cast<float>(std::max(y, top))},
                 {static_cast<float>(std::min(x + tile, right)), static_cast<float>(std::min(y + tile, bottom))}});
        }
    return tiler.take();
}

} // namespace mirtel::ui_host
