#include "mirtel/ui/overlay_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace mirtel::ui {

namespace {

namespace phase = session::phase;
constexpr float pi = std::numbers::pi_v<float>;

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

// The position in a two-second cycle, 0 ... 1.
float cycle_phase(double time) {
    double const within = std::fmod(time, 2.0);
    return static_cast<float>((within < 0.0 ? within + 2.0 : within) / 2.0);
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
    return {area.animate_value("overlay-effect/dimming", thinking ? 1.0f : 0.0f, 0.4f),
            area.animate_value("overlay-effect/glow", busy ? 1.0f : 0.0f, 0.5f),
            area.animate_value("overlay-effect/backdrop", at_target ? 0.0f : 1.0f, 0.4f)};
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
    Rect const r = grown(target, 12.0f);
    Colour const band = colours::dimmed;
    if (s.min.y < r.min.y && s.min.x < s.max.x)
        painter.fill_rect({s.min.x, s.min.y, s.max.x, r.min.y}, 0.0f, band);
    if (s.min.x < s.max.x && r.max.y < s.max.y)
        painter.fill_rect({s.min.x, r.max.y, s.max.x, s.max.y}, 0.0f, band);
    if (r.min.y < r.max.y && s.min.x < r.min.x)
        painter.fill_rect({s.min.x, r.min.y, r.min.x, r.max.y}, 0.0f, band);
    if (r.min.y < r.max.y && r.max.x < s.max.x)
        painter.fill_rect({r.max.x, r.min.y, s.max.x, r.max.y}, 0.0f, band);

    constexpr float radius = 14.0f;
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
        std::array<Vec2, 10> piece{};
        piece[0] = corner.point;
        for (std::size_t i = 0; i <= 8; ++i) {
            float const a = corner.start + static_cast<float>(i) * (pi / 2.0f) / 8.0f;
            piece[i + 1] = {corner.centre.x + radius * std::cos(a), corner.centre.y + radius * std::sin(a)};
        }
        painter.fill_convex(piece, band);
    }
    painter.stroke_rect(r, radius, 5.0f, colours::amber);
}

void paint_backdrop(Painter& painter, Rect const& b, float strength) {
    if (!(strength > 0.0f))
        return;
    constexpr std::uint32_t ring_count = 17;
    float const rx = 0.7f * b.width() / 2.0f;
    float const ry = 0.7f * b.height() / 2.0f;
    RingGradient shade{centre(b), {{{0.0f, 0.0f}, scaled(colours::veil, strength)}}, 96};
    for (std::uint32_t m = 0; m < ring_count; ++m) {
        float const t = static_cast<float>(m) / 16.0f;
        float const fade = 1.0f - (3.0f - 2.0f * t) * t * t;
        shade.rings.push_back({{rx + 240.0f * t, ry + 240.0f * t}, scaled(colours::veil, strength * fade)});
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
        corner.y += 8.0f;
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
    float const p = cycle_phase(time - 0.1);

    float const k1 = piecewise(std::array<Vec2, 4>{{{0, 0}, {0.08f, 1}, {0.75f, 0.85f}, {1, 0}}}, p);
    float const ring_radius = (0.03f + 0.97f * p) * farthest * 1.05f / 0.68f;
    paint_radial_gradient(painter, eye, ring_radius,
                          {{{0.08f, colours::transparent},
                            {0.68f, scaled(colours::amber, k1 * strength * 0.26f)},
                            {1.0f, colours::transparent}}});

    float const k2 = piecewise(std::array<Vec2, 3>{{{0, 0}, {0.12f, 1}, {1, 0}}}, p);
    float const e = 1.0f - (1.0f - k2) * (1.0f - k2);
    float const f = strength * (0.6f + 0.4f * e);
    float const halo_radius = (0.85f + 0.3f * e) * 90.0f;
    paint_radial_gradient(painter, eye, halo_radius,
                          {{{0.0f, scaled(Colour{115, 106, 68, 115}, f)},
                            {0.45f, scaled(colours::amber, 0.12f * f)},
                            {1.0f, colours::transparent}}});
}

void paint_radial_gradient(Painter& painter, Vec2 centre, float radius, std::array<GradientStop, 3> const& stops) {
    RingGradient gradient{centre, {}, 128};
    for (GradientStop const& stop : stops)
        gradient.rings.push_back({{stop.position * radius, stop.position * radius}, stop.colour});
    painter.ring_gradient(std::move(gradient));
}

void paint_blinking_eye(Painter& painter, Vec2 eye, float strength, double time) {
    float const p = cycle_phase(time);
    float const openness = piecewise(std::array<Vec2, 4>{{{0, 0.1f}, {0.07f, 1}, {0.92f, 1}, {1, 0.1f}}}, p);
    painter.fill_circle(eye, 5.5f, scaled(colours::amber, strength));
    painter.fill_ellipse(eye, {4.5f, 4.5f * openness}, scaled(colours::panel, strength));
}

} // namespace mirtel::ui
