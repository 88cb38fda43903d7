#pragma once

#include "mirtel/session/phase.h"
#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/painter.h"
#include "mirtel/ui/placement.h"

#include <array>

namespace mirtel::ui {

// The three strengths of the overlay's effects, each fading towards its
// target for the published phase.
struct OverlayEffects {
    float dimming = 0.0f;
    float glow = 0.0f;
    float backdrop = 0.0f;

    static OverlayEffects fading_towards(DrawingArea& area, session::Phase const& phase);
};

// The mascot's two images as textures of the overlay window's GPU context.
struct MascotImages {
    TextureId body = 0;
    TextureId shadow = 0;

    void paint(Painter& painter, MascotPose const& pose, float opacity) const;
};

struct GradientStop {
    float position = 0.0f; // fraction of the radius
    Colour colour;
};

// The veil while thinking, then the marks around a step's target.
void paint_overlay(Painter& painter, Rect const& screen, session::Phase const& phase, Vec2 target_origin, float scale,
                   OverlayEffects const& effects);
void paint_target_marks(Painter& painter, Rect const& screen, Rect const& target);
void paint_backdrop(Painter& painter, Rect const& rect, float strength);
void paint_mascot(Painter& painter, MascotImages const& images, Rect const& screen, Staging const& staging,
                  float opacity, float glow, double time);

Mesh textured_quad(TextureId texture, std::array<Vec2, 4> const& corners, Colour tint);
void paint_eye_glow(Painter& painter, Rect const& screen, Vec2 eye, float strength, double time);
void paint_radial_gradient(Painter& painter, Vec2 centre, float radius, std::array<GradientStop, 3> const& stops);
void paint_blinking_eye(Painter& painter, Vec2 eye, float strength, double time);

} // namespace mirtel::ui
