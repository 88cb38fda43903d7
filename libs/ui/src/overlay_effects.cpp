#include "mirtel/ui/overlay_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace mirtel::ui {

namespace {

namespace phase = session::phase;
constexpr float pi = std::numbers::pi_v<float>;

// The seconds each effect's strength takes to travel to a new target.
constexpr float dimming_travel_time = 0.4f;
constexpr float glow_travel_time = 0.5f;
constexpr float backdrop_travel_time = 0.4f;

// The marks around a step's target: the hole in the dimming and its amber
// frame lie this far outside the target, with rounded corners, each corner
// of the hole a fan of this many segments.
constexpr float target_margin = 12.0f;
constexpr float target_corner_radius = 14.0f;
constexpr float target_frame_width = 5.0f;
constexpr std::size_t corner_segments = 8;

// The shade behind the helper: full within the ellipse of this fraction of
// the rectangle it lies behind, fading to nothing this far further out over
// this many rings of this many segments.
constexpr float backdrop_core = 0.7f;
constexpr float backdrop_fade_distance = 240.0f;
constexpr std::uint32_t backdrop_rings = 17;
constexpr std::uint32_t backdrop_segments = 96;

// The mascot's shadow lies this far below it on the screen, whatever its tilt.
constexpr float shadow_drop = 8.0f;

// The eye's two cycles, the blink and the sweep of light, take this many
// seconds each; the sweep runs this many seconds behind the blink.
constexpr double eye_cycle = 2.0;
constexpr double sweep_delay = 0.1;

// The sweep: a ring whose bright band travels out over each cycle, from
// `sweep_start` of its reach to all of it (`sweep_start` + `sweep_growth`),
// the reach a little past the farthest corner of the screen. The band lies
// at `sweep_band` of the ring's radius, clear inside `sweep_clear_inside`,
// at `sweep_opacity` times a strength that follows the curve (cycle
// position, strength).
constexpr float sweep_start = 0.03f;
constexpr float sweep_growth = 0.97f;
constexpr float sweep_reach = 1.05f; // times the eye's distance to the farthest corner
constexpr float sweep_band = 0.68f;
constexpr float sweep_clear_inside = 0.08f;
constexpr float sweep_opacity = 0.26f;
constexpr std::array<Vec2, 4> sweep_strength{{{0, 0}, {0.08f, 1}, {0.75f, 0.85f}, {1, 0}}};

// The halo round the eye: a pale amber core, and a faint amber ring at
// `halo_ring` of its radius. Early in each cycle it swells, following the
// curve (cycle position, swell) eased out, from its resting strength and
// size by their swells' shares.
constexpr std::array<Vec2, 3> halo_swell{{{0, 0}, {0.12f, 1}, {1, 0}}};
constexpr float halo_resting_strength = 0.6f;
constexpr float halo_strength_swell = 0.4f;
constexpr float halo_radius = 90.0f;
constexpr float halo_resting_size = 0.85f;
constexpr float halo_size_swell = 0.3f;
constexpr Colour halo_core{115, 106, 68, 115}; // (255, 236, 150) at alpha 115, premultiplied
constexpr float halo_ring = 0.45f;
constexpr float halo_ring_opacity = 0.12f;

// The eye: an amber dot with a dark pupil that narrows to a slit and opens
// again, its height following the curve (cycle position, openness).
constexpr float eye_radius = 5.5f;
constexpr float pupil_radius = 4.5f;
constexpr std::array<Vec2, 4> pupil_openness{{{0, 0.1f}, {0.07f, 1}, {0.92f, 1}, {1, 0.1f}}};

// The segments of each ring of a radial gradient.
constexpr std::uint32_t radial_gradient_segments = 128;

// Piecewise linear through `points`, sorted by x.
template <std::size_t N>
float piecewise(std::array<Vec2, N> const& points, float x) {
    if (x <= points.front().x)
        return points.front().y;
    for (std::size_t i = 1; i < N; ++i)
        if (x <= points[i].x) {
            Vec2 const a = points[i - 1];
            Vec2 const b = points[i];
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    return points.back().y;
}

// The position in the eye's cycle, 0 ... 1.
float cycle_phase(double time) {
    double const within = std::fmod(time, eye_cycle);
    return static_cast<float>((within < 0.0 ? within + eye_cycle : within) / eye_cycle);
}

std::array<Vec2, 4> placed(MascotPose const& pose, Rect const& r) {
    return {pose.place({r.min.x, r.min.y}), pose.place({r.max.x, r.min.y}), pose.place({r.max.x, r.max.y}),
            pose.place({r.min.x, r.max.y})};
}

} // namespace

OverlayEffects OverlayEffects::fading_towards(DrawingArea& area, session::Phase const& shown) {
    bool const thinking = std::holds_alternative<phase::Thinking>(shown);
    bool const busy = thinking || std::holds_alternative<phase::LookingAgain>(shown);
    bool const at_target =
        thinking || std::holds_alternative<phase::ClickStep>(shown) || std::holds_alternative<phase::Indication>(shown);
    return {area.animate_value("overlay-effect/dimming", thinking ? 1.0f : 0.0f, dimming_travel_time),
            area.animate_value("overlay-effect/glow", busy ? 1.0f : 0.0f, glow_travel_time),
            area.animate_value("overlay-effect/backdrop", at_target ? 0.0f : 1.0f, backdrop_travel_time)};
}

void paint_overlay(Painter& painter, Rect const& screen, session::Phase const& shown, Vec2 target_origin, float scale,
                   OverlayEffects const& effects) {
    if (effects.dimming > 0.0f)
        painter.fill_rect(screen, 0.0f, scaled(colours::veil, effects.dimming));
    if (auto const* click = std::get_if<phase::ClickStep>(&shown))
        paint_target_marks(painter, screen, target_in_points(click->step.target, target_origin, scale));
    else if (auto const* indication = std::get_if<phase::Indication>(&shown))
        paint_target_marks(painter, screen, target_in_points(indication->indication.target, target_origin, scale));
}

void paint_target_marks(Painter& painter, Rect const& s, Rect const& target) {
    Rect const r = grown(target, target_margin);
    Colour const band = colours::dimmed;
    if (s.min.y < r.min.y && s.min.x < s.max.x)
        painter.fill_rect({s.min.x, s.min.y, s.max.x, r.min.y}, 0.0f, band);
    if (s.min.x < s.max.x && r.max.y < s.max.y)
        painter.fill_rect({s.min.x, r.max.y, s.max.x, s.max.y}, 0.0f, band);
    if (r.min.y < r.max.y && s.min.x < r.min.x)
        painter.fill_rect({s.min.x, r.min.y, r.min.x, r.max.y}, 0.0f, band);
    if (r.min.y < r.max.y && r.max.x < s.max.x)
        painter.fill_rect({r.max.x, r.min.y, s.max.x, r.max.y}, 0.0f, band);

    constexpr float radius = target_corner_radius;
    struct Corner {
        Vec2 point;
        Vec2 centre;
        float start;
    };
    Corner const corners[] = {
        {{r.min.x, r.min.y}, {r.min.x + radius, r.min.y + radius}, pi},
        {{r.max.x, r.min.y}, {r.max.x - radius, r.min.y + radius}, 1.5f * pi},
        {{r.max.x, r.max.y}, {r.max.x - radius, r.max.y - radius}, 0.0f},
        {{r.min.x, r.max.y}, {r.min.x + radius, r.max.y - radius}, 0.5f * pi},
    };
    for (Corner const& corner : corners) {
        std::array<Vec2, corner_segments + 2> piece{};
        piece[0] = corner.point;
        for (std::size_t i = 0; i <= corner_segments; ++i) {
            float const a = corner.start + static_cast<float>(i) * (pi / 2.0f) / static_cast<float>(corner_segments);
            piece[i + 1] = {corner.centre.x + radius * std::cos(a), corner.centre.y + radius * std::sin(a)};
        }
        painter.fill_convex(piece, band);
    }
    painter.stroke_rect(r, radius, target_frame_width, colours::amber);
}

void paint_backdrop(Painter& painter, Rect const& b, float strength) {
    if (!(strength > 0.0f))
        return;
    float const rx = backdrop_core * b.width() / 2.0f;
    float const ry = backdrop_core * b.height() / 2.0f;
    RingGradient shade{centre(b), {{{0.0f, 0.0f}, scaled(colours::veil, strength)}}, backdrop_segments};
    for (std::uint32_t m = 0; m < backdrop_rings; ++m) {
        float const t = static_cast<float>(m) / static_cast<float>(backdrop_rings - 1);
        float const fade = 1.0f - (3.0f - 2.0f * t) * t * t;
        shade.rings.push_back({{rx + backdrop_fade_distance * t, ry + backdrop_fade_distance * t},
                               scaled(colours::veil, strength * fade)});
    }
    painter.ring_gradient(std::move(shade));
}

Mesh textured_quad(TextureId texture, std::array<Vec2, 4> const& corners, Colour tint) {
    Mesh mesh;
    mesh.texture = texture;
    Vec2 const uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (std::size_t i = 0; i < 4; ++i)
        mesh.vertices.push_back({corners[i], uvs[i], tint});
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

void MascotImages::paint(Painter& painter, MascotPose const& pose, float opacity) const {
    float const right = 1.0f - (pose.arm_length + pose.tip_length);
    Colour const tint = scaled(colours::white, opacity);
    auto shadow_corners = placed(pose, {right - 152.8f, -92.6f, right + 16.0f, 66.1f});
    for (Vec2& corner : shadow_corners)
        corner.y += shadow_drop;
    painter.mesh(textured_quad(shadow, shadow_corners, tint));
    painter.mesh(textured_quad(body, placed(pose, pose.body_rect()), tint));
    float const length = pose.arm_length + pose.tip_length;
    Colour const amber = scaled(colours::amber, opacity);
    std::array<Vec2, 4> const arm{pose.place({-length, -5.47f}), pose.place({0.5f - pose.tip_length, -5.47f}),
                                  pose.place({0.5f - pose.tip_length, 5.47f}), pose.place({-length, 5.47f})};
    painter.fill_convex(arm, amber);
    std::array<Vec2, 3> const tip{pose.place({-pose.tip_length, -pose.tip_width / 2.0f}), pose.place({0.0f, 0.0f}),
                                  pose.place({-pose.tip_length, pose.tip_width / 2.0f})};
    painter.fill_convex(tip, amber);
}

void paint_mascot(Painter& painter, MascotImages const& images, Rect const& screen, Staging const& staging,
                  float opacity, float glow, double time) {
    if (glow > 0.0f) {
        Vec2 const eye = staging.mascot.eye();
        paint_eye_glow(painter, screen, eye, glow * opacity, time);
        images.paint(painter, staging.mascot, opacity);
        paint_blinking_eye(painter, eye, glow * opacity, time);
        return;
    }
    images.paint(painter, staging.mascot, opacity);
}

void paint_eye_glow(Painter& painter, Rect const& s, Vec2 eye, float strength, double time) {
    float farthest = 0.0f;
    for (Vec2 corner : {s.min, Vec2{s.max.x, s.min.y}, s.max, Vec2{s.min.x, s.max.y}})
        farthest = std::max(farthest, std::hypot(corner.x - eye.x, corner.y - eye.y));
    float const p = cycle_phase(time - sweep_delay);

    float const k1 = piecewise(sweep_strength, p);
    float const ring_radius = (sweep_start + sweep_growth * p) * farthest * sweep_reach / sweep_band;
    paint_radial_gradient(painter, eye, ring_radius,
                          {{{sweep_clear_inside, colours::transparent},
                            {sweep_band, scaled(colours::amber, k1 * strength * sweep_opacity)},
                            {1.0f, colours::transparent}}});

    float const k2 = piecewise(halo_swell, p);
    float const e = 1.0f - (1.0f - k2) * (1.0f - k2);
    float const f = strength * (halo_resting_strength + halo_strength_swell * e);
    float const radius = (halo_resting_size + halo_size_swell * e) * halo_radius;
    paint_radial_gradient(painter, eye, radius,
                          {{{0.0f, scaled(halo_core, f)},
                            {halo_ring, scaled(colours::amber, halo_ring_opacity * f)},
                            {1.0f, colours::transparent}}});
}

void paint_radial_gradient(Painter& painter, Vec2 centre, float radius, std::array<GradientStop, 3> const& stops) {
    RingGradient gradient{centre, {}, radial_gradient_segments};
    for (GradientStop const& stop : stops)
        gradient.rings.push_back({{stop.position * radius, stop.position * radius}, stop.colour});
    painter.ring_gradient(std::move(gradient));
}

void paint_blinking_eye(Painter& painter, Vec2 eye, float strength, double time) {
    float const p = cycle_phase(time);
    float const openness = piecewise(pupil_openness, p);
    painter.fill_circle(eye, eye_radius, scaled(colours::amber, strength));
    painter.fill_ellipse(eye, {pupil_radius, pupil_radius * openness}, scaled(colours::panel, strength));
}

} // namespace mirtel::ui
