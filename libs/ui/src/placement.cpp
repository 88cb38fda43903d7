#include "mirtel/ui/placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <variant>

namespace mirtel::ui {

namespace {

// The mascot's outline in pose coordinates: the tip of the pointer at the
// origin, the arm and the body to its left (before mirroring).
constexpr float body_width = 136.8f;
constexpr float body_top = -76.6f;
constexpr float body_bottom = 50.1f;
constexpr float body_centre_y = -13.25f; // midway between body_top and body_bottom
constexpr float body_overlap = 1.0f;     // the body reaches this far over the arm's far end
constexpr float arm_overlap = 0.5f;      // the arm reaches this far into the tip
constexpr float arm_half_height = 5.47f;
constexpr float eye_inset = 23.9f; // left of the body's right edge
constexpr float eye_y = -9.3f;

constexpr float panel_gap = 28.0f; // between the mascot and the panel, room for the tail
// The tail keeps at least this far from either end of the panel.
constexpr float tail_min_inset = 24.0f;
// Where the panel is free to move, the tail sits this far in from the panel's
// end on the target's side, so the panel extends away from the target.
constexpr float tail_inset = 64.0f;
// The tail's tip from its left edge: the tip goes under the body's centre.
constexpr float tail_tip_x = 14.0f;

// The resting layout: the mascot stands on the right part of the panel's top
// edge, its short pointer to the left.
constexpr float resting_mascot_x = 294.0f;   // the anchor from the panel's left edge
constexpr float resting_mascot_rise = 80.1f; // the anchor above the panel's top edge
constexpr float resting_arm_length = 22.0f;
constexpr float resting_tip_length = 17.5f;
constexpr float resting_tip_width = 24.0f;
constexpr float resting_tail_x = 340.0f;

// Beside a target: the target grows by this much on every side first.
constexpr float target_growth = 12.0f;
constexpr float target_arm_length = 70.0f;
constexpr float target_tip_length = 40.0f;
constexpr float target_tip_width = 54.0f;
// The side poses point from this far beside the grown target.
constexpr float side_gap = 8.0f;
// The corner poses start from a point this far inside the grown target's
// corner and move away from it along a 30° slant.
constexpr float corner_inset = 14.0f;

// The ease of layout changes: the cubic Bézier curve through (0, 0) and (1, 1)
// with its control points at these x and at y 0 and 1.
constexpr float ease_first_control_x = 0.45f;
constexpr float ease_second_control_x = 0.2f;
constexpr int ease_bisections = 24;

Rect bounds_of(std::span<Vec2 const> points) {
    float const inf = std::numeric_limits<float>::infinity();
    Rect r{inf, inf, -inf, -inf};
    for (Vec2 p : points)
        r = {std::min(r.min.x, p.x), std::min(r.min.y, p.y), std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
    return r;
}

std::array<Vec2, 4> corners(Rect const& r) {
    return {Vec2{r.min.x, r.min.y}, Vec2{r.max.x, r.min.y}, Vec2{r.max.x, r.max.y}, Vec2{r.min.x, r.max.y}};
}

float lerp(float from, float to, float e) {
    return from + (to - from) * e;
}

Rect inner_area(Rect const& screen, PlacementMargins const& m) {
    return {screen.min.x + m.side, screen.min.y + m.top, screen.max.x - m.side, screen.max.y - m.bottom};
}

// The panel extended by its pill row.
Rect panel_block(Staging const& s) {
    if (auto row = s.pill_row())
        return united(s.panel, *row);
    return s.panel;
}

// The staging with its panel and pill row moved into the inner area where
// they would leave it, the mascot still pointing where it points: the user
// can always read the step and reach its buttons.
Staging keep_inside(Staging s, Rect const& inner) {
    Rect const block = panel_block(s);
    float shift = 0.0f;
    if (block.max.y > inner.max.y)
        shift = inner.max.y - block.max.y;
    if (block.min.y + shift < inner.min.y)
        shift = inner.min.y - block.min.y;
    s.panel = translated(s.panel, {0.0f, shift});
    return s;
}

// Whether the panel's area hides part of the mascot's bounds. Sharing an
// edge does not: the tail reaches the mascot, and a rounding error may take
// it a little further.
bool hides(Rect const& area, Rect const& mascot) {
    constexpr float tolerance = 0.5f;
    Rect const common = intersected(area, mascot);
    return common.width() > tolerance && common.height() > tolerance;
}

// The panel beside `pose`, kept inside the inner area. A pose pointing
// straight across at the target's side follows its panel down or up that
// side, as far as its pointer still meets the side's straight part (the
// frame rounds its corners by corner_inset) and the mascot stays on the
// screen, so that the panel keeps clear of it.
Staging beside_and_inside(MascotPose pose, Rect const& target, bool pills, Rect const& screen, Rect const& inner,
                          float w, float h) {
    Staging const beside = staging_beside(pose, pills, inner, w, h);
    Staging const kept = keep_inside(beside, inner);
    if (pose.angle != 0.0f)
        return kept;
    Rect const b = pose.bounds();
    float const highest = std::max(target.min.y + corner_inset, screen.min.y + (pose.y - b.min.y));
    float const lowest = std::min(target.max.y - corner_inset, screen.max.y - (b.max.y - pose.y));
    if (highest > lowest)
        return kept;
    pose.y = std::clamp(pose.y + (kept.panel.min.y - beside.panel.min.y), highest, lowest);
    return keep_inside(staging_beside(pose, pills, inner, w, h), inner);
}

// The panel in a corner of the inner area, its tail towards the mascot at
// `pose`: the first corner where its area touches neither the mascot nor,
// unless `may_cover_target`, the target.
std::optional<Staging> in_a_corner(MascotPose const& pose, Rect const& target, bool may_cover_target, bool pills,
                                   Rect const& inner, float w, float h) {
    float const p = pills ? pill_offset : 0.0f;
    float const block = h + p;
    float const body_cy = pose.body_centre().y;
    bool const bottom_low = block / 2.0f + (inner.max.y - block) <= body_cy;
    float const bottom_y = bottom_low ? p + (inner.max.y - block) : inner.max.y - block;
    bool const top_low = block / 2.0f + inner.min.y <= body_cy;
    float const top_y = top_low ? inner.min.y + p : inner.min.y;
    struct Corner {
        float x;
        float y;
        bool low;
    };
    std::array<Corner, 4> const corners_of_inner{
        Corner{inner.max.x - w, bottom_y, bottom_low},
        Corner{inner.min.x, bottom_y, bottom_low},
        Corner{inner.max.x - w, top_y, top_low},
        Corner{inner.min.x, top_y, top_low},
    };
    Rect const mascot_bounds = pose.bounds();
    for (Corner const& corner : corners_of_inner) {
        Staging s;
        s.panel = {corner.x, corner.y, corner.x + w, corner.y + h};
        s.mascot = pose;
        s.tail_x =
            std::clamp(pose.body_centre().x - tail_tip_x - corner.x, tail_min_inset, w - (tail_width + tail_min_inset));
        s.tail_below = corner.low;
        s.resting = false;
        s.pills = pills;
        Rect const area = s.panel_area();
        if ((may_cover_target || !touches(area, target)) && !touches(area, mascot_bounds))
            return s;
    }
    return std::nullopt;
}

// The share of the mascot's bounds that lies on the screen, 0 ... 1.
float share_on_screen(MascotPose const& pose, Rect const& screen) {
    Rect const bounds = pose.bounds();
    Rect const visible = intersected(bounds, screen);
    return std::max(0.0f, visible.width()) * std::max(0.0f, visible.height()) / (bounds.width() * bounds.height());
}

} // namespace

Vec2 MascotPose::place(Vec2 p) const {
    float const mx = facing * p.x;
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    return {x + mx * c - p.y * s, y + mx * s + p.y * c};
}

Rect MascotPose::body_rect() const {
    float const right = body_overlap - (arm_length + tip_length);
    return {right - body_width, body_top, right, body_bottom};
}

Rect MascotPose::bounds() const {
    float const length = arm_length + tip_length;
    Rect const arm{-length, -arm_half_height, arm_overlap - tip_length, arm_half_height};
    std::array<Vec2, 11> points{};
    points[0] = place({0.0f, 0.0f});
    points[1] = place({-tip_length, -tip_width / 2.0f});
    points[2] = place({-tip_length, tip_width / 2.0f});
    auto const arm_corners = corners(arm);
    auto const body_corners = corners(body_rect());
    for (std::size_t i = 0; i < 4; ++i) {
        points[3 + i] = place(arm_corners[i]);
        points[7 + i] = place(body_corners[i]);
    }
    return bounds_of(points);
}

Rect MascotPose::body_box() const {
    auto const body_corners = corners(body_rect());
    std::array<Vec2, 4> placed{};
    for (std::size_t i = 0; i < 4; ++i)
        placed[i] = place(body_corners[i]);
    return bounds_of(placed);
}

Vec2 MascotPose::body_centre() const {
    float const right = body_overlap - (arm_length + tip_length);
    return place({(right - body_width + right) / 2.0f, body_centre_y});
}

Vec2 MascotPose::eye() const {
    float const right = body_overlap - (arm_length + tip_length);
    return place({right - eye_inset, eye_y});
}

std::optional<Rect> Staging::pill_row() const {
    if (!pills)
        return std::nullopt;
    return Rect{panel.min.x, pill_top(), panel.max.x, pill_top() + pill_row_height};
}

Rect Staging::tail() const {
    float const left = panel.min.x + tail_x;
    float const top = tail_below ? panel.max.y : panel.min.y - tail_height;
    return {left, top, left + tail_width, top + tail_height};
}

Rect Staging::panel_area() const {
    return united(panel_block(*this), tail());
}

Rect Staging::covered_rect() const {
    Rect const area = panel_area();
    return resting ? united(area, mascot.bounds()) : area;
}

Rect target_in_points(session::ScreenRect const& target, Vec2 target_origin, float scale) {
    Vec2 const min{static_cast<float>(target.x) / scale - target_origin.x,
                   static_cast<float>(target.y) / scale - target_origin.y};
    return {min.x, min.y, static_cast<float>(target.width) / scale + min.x,
            static_cast<float>(target.height) / scale + min.y};
}

Staging staging_for_phase(session::Phase const& phase, bool pills, Rect const& screen, Vec2 target_origin, float scale,
                          PlacementMargins const& margins, float panel_width, float panel_height) {
    session::ScreenRect const* target = nullptr;
    if (auto const* click = std::get_if<session::phase::ClickStep>(&phase))
        target = &click->step.target;
    else if (auto const* indication = std::get_if<session::phase::Indication>(&phase))
        target = &indication->indication.target;
    if (target) {
        Rect const grown_target = grown(target_in_points(*target, target_origin, scale), target_growth);
        return staging_at_target(grown_target, pills, screen, margins, panel_width, panel_height);
    }
    float const p = pills ? pill_offset : 0.0f;
    Vec2 const min{screen.max.x - margins.side - panel_width, screen.max.y - margins.bottom - p - panel_height};
    Staging resting;
    resting.panel = {min.x, min.y, min.x + panel_width, min.y + panel_height};
    resting.mascot = {.x = min.x + resting_mascot_x,
                      .y = min.y - resting_mascot_rise,
                      .facing = -1.0f,
                      .angle = 0.0f,
                      .arm_length = resting_arm_length,
                      .tip_length = resting_tip_length,
                      .tip_width = resting_tip_width};
    resting.tail_x = resting_tail_x;
    resting.tail_below = false;
    resting.resting = true;
    resting.pills = pills;
    return resting;
}

float max_panel_height(Rect const& screen, PlacementMargins const& margins, bool pills) {
    float const p = pills ? pill_offset : 0.0f;
    // At rest the mascot's head rises this far above the panel's top edge.
    float const mascot_rise = resting_mascot_rise - body_top;
    return std::max(0.0f, inner_area(screen, margins).height() - p - mascot_rise);
}

Staging staging_beside(MascotPose const& pose, bool pills, Rect const& inner, float w, float h) {
    float const x_max = std::max(inner.min.x, inner.max.x - w);
    float const t_max = w - tail_width - tail_min_inset;
    float const c = pose.body_centre().x - tail_tip_x;
    float panel_x = pose.facing < 0.0f ? c - tail_inset : c - (w - tail_inset - tail_width);
    panel_x = std::clamp(panel_x, inner.min.x, x_max);
    float const tail_x = std::clamp(c - panel_x, tail_min_inset, t_max);
    Rect const b = pose.bounds();
    float const p = pills ? pill_offset : 0.0f;
    Staging s;
    s.mascot = pose;
    s.tail_x = tail_x;
    s.pills = pills;
    s.resting = false;
    float panel_y = 0.0f;
    if ((b.max.y + panel_gap) + h + p <= inner.max.y) {
        panel_y = b.max.y + panel_gap;
        s.tail_below = false;
    } else {
        panel_y = b.min.y - panel_gap - h;
        s.tail_below = true;
    }
    s.panel = {panel_x, panel_y, panel_x + w, panel_y + h};
    return s;
}

Staging staging_at_target(Rect const& t, bool pills, Rect const& screen, PlacementMargins const& margins, float w,
                          float h) {
    Rect const inner = inner_area(screen, margins);
    float const cy = (t.min.y + t.max.y) * 0.5f;
    // 22 points along a 30° slant, and the tilt of 30° in radians.
    constexpr float slant_x = 19.052559f;
    constexpr float slant_y = 11.0f;
    constexpr float tilt = 0.5235988f;
    auto const pose = [](float x, float y, float facing, float angle) {
        return MascotPose{x, y, facing, angle, target_arm_length, target_tip_length, target_tip_width};
    };
    // In the order they are tried; the anchor's x and y, facing, angle: right
    // of the target, left of it, below right, below left, above right, above left.
    std::array<MascotPose, 6> const candidates{
        pose(t.max.x + side_gap, cy, -1.0f, 0.0f),
        pose(t.min.x - side_gap, cy, 1.0f, 0.0f),
        pose(t.max.x - corner_inset + slant_x, t.max.y - corner_inset + slant_y, -1.0f, tilt),
        pose(t.min.x + corner_inset - slant_x, t.max.y - corner_inset + slant_y, 1.0f, -tilt),
        pose(t.max.x - corner_inset + slant_x, t.min.y + corner_inset - slant_y, -1.0f, -tilt),
        pose(t.min.x + corner_inset - slant_x, t.min.y + corner_inset - slant_y, 1.0f, tilt),
    };
    std::array<Staging, 6> stagings{};
    for (std::size_t i = 0; i < candidates.size(); ++i)
        stagings[i] = staging_beside(candidates[i], pills, inner, w, h);

    auto const mascot_fits = [&](MascotPose const& p) {
        return contains(screen, p.bounds()) && !touches(p.body_box(), t);
    };
    for (Staging const& s : stagings) {
        Rect const block = panel_block(s);
        bool const within_vertically = block.min.y >= inner.min.y && block.max.y <= inner.max.y;
        if (mascot_fits(s.mascot) && within_vertically && !touches(s.panel_area(), t))
            return s;
    }

    for (MascotPose const& candidate : candidates)
        if (mascot_fits(candidate))
            if (std::optional<Staging> const s = in_a_corner(candidate, t, false, pills, inner, w, h))
                return *s;

    // Nothing leaves the target clear (a tall panel on a small screen): the
    // panel may cover the target, never the mascot pointing at it. The more
    // of a mascot the screen shows, the sooner it is tried.
    std::array<MascotPose, 6> by_sight = candidates;
    std::ranges::stable_sort(by_sight, std::greater{},
                             [&](MascotPose const& candidate) { return share_on_screen(candidate, screen); });
    for (MascotPose const& candidate : by_sight) {
        if (touches(candidate.body_box(), t))
            continue;
        Staging const s = beside_and_inside(candidate, t, pills, screen, inner, w, h);
        if (!hides(s.panel_area(), s.mascot.bounds()))
            return s;
        if (std::optional<Staging> const cornered = in_a_corner(candidate, t, true, pills, inner, w, h))
            return *cornered;
    }
    return keep_inside(stagings[0], inner);
}

float staging_ease(float p) {
    auto const x_of = [](float u) {
        float const v = 1.0f - u;
        return 3.0f * v * v * u * ease_first_control_x + 3.0f * v * u * u * ease_second_control_x + u * u * u;
    };
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < ease_bisections; ++i) {
        float const mid = (lo + hi) * 0.5f;
        if (p > x_of(mid))
            lo = mid;
        else
            hi = mid;
    }
    float const u = (lo + hi) * 0.5f;
    return 3.0f * (1.0f - u) * u * u + u * u * u;
}

void StagingAnimation::aim(Staging const& staging, double time) {
    if (staging == to)
        return;
    from = current(time);
    to = staging;
    start = time;
}

Staging StagingAnimation::current(double time) const {
    // A move lasts one second, so the seconds elapsed are its progress.
    double const elapsed = time - start;
    float const progress = static_cast<float>(std::clamp(elapsed, 0.0, 1.0));
    // The interpolation can miss `to` by an ulp; a finished move is `to` itself.
    if (progress >= 1.0f)
        return to;
    float const e = staging_ease(progress);
    Staging s = to;
    s.panel = {lerp(from.panel.min.x, to.panel.min.x, e), lerp(from.panel.min.y, to.panel.min.y, e),
               lerp(from.panel.max.x, to.panel.max.x, e), lerp(from.panel.max.y, to.panel.max.y, e)};
    MascotPose const& a = from.mascot;
    MascotPose const& b = to.mascot;
    s.mascot = {lerp(a.x, b.x, e),
                lerp(a.y, b.y, e),
                lerp(a.facing, b.facing, e),
                lerp(a.angle, b.angle, e),
                lerp(a.arm_length, b.arm_length, e),
                lerp(a.tip_length, b.tip_length, e),
                lerp(a.tip_width, b.tip_width, e)};
    s.tail_x = lerp(from.tail_x, to.tail_x, e);
    return s;
}

} // namespace mirtel::ui
