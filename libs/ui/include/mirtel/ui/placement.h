#pragma once

#include "mirtel/session/phase.h"
#include "mirtel/session/screen_rect.h"
#include "mirtel/ui/shapes.h"

#include <optional>

namespace mirtel::ui {

// The mascot: where the tip of its pointer is, which way it faces, its tilt
// and the sizes of its arm and pointer tip. 32-bit floats, overlay points.
struct MascotPose {
    float x = 0.0f;
    float y = 0.0f;
    float facing = 1.0f; // -1 faces left (body right of the anchor), +1 faces right
    float angle = 0.0f;  // radians about the anchor, clockwise on screen
    float arm_length = 0.0f;
    float tip_length = 0.0f;
    float tip_width = 0.0f;

    // A point of the pose's own coordinates (before mirroring) on the screen.
    Vec2 place(Vec2 pose_point) const;
    // The body image's rectangle in pose coordinates.
    Rect body_rect() const;
    // The smallest rectangle holding the tip, the arm and the body.
    Rect bounds() const;
    // The smallest rectangle holding the body's four corners on the screen.
    Rect body_box() const;
    // The centre of the body rectangle on the screen.
    Vec2 body_centre() const;
    // The centre of the eye on the screen.
    Vec2 eye() const;

    bool operator==(MascotPose const&) const = default;
};

// How far the inner area, which holds the panel and its pill row, keeps
// from the screen's edges.
struct PlacementMargins {
    float side = 24.0f;
    float top = 24.0f;
    float bottom = 64.0f;
};

inline constexpr float pill_row_height = 44.0f;
inline constexpr float pill_row_gap = 10.0f; // between the pill row and the panel
inline constexpr float pill_offset = pill_row_height + pill_row_gap;
inline constexpr float tail_width = 40.0f;
inline constexpr float tail_height = 28.0f;

// One layout of the mascot and the speech panel.
struct Staging {
    Rect panel;
    MascotPose mascot;
    float tail_x = 0.0f; // the tail's left edge from the panel's left edge
    // The tail hangs from the panel's bottom edge (the panel is above the
    // mascot) and the pill row sits above the panel; else the tail stands on
    // the top edge and the pills are below.
    bool tail_below = false;
    bool resting = false;
    bool pills = false;

    float pill_top() const { return tail_below ? panel.min.y - pill_offset : panel.max.y + pill_row_gap; }
    std::optional<Rect> pill_row() const;
    Rect tail() const;
    // The panel window: the panel with its pill row and its tail.
    Rect panel_area() const;
    // What the helper reports as its frame: the panel area, and the mascot
    // too when it rests on the panel's top edge.
    Rect covered_rect() const;

    bool operator==(Staging const&) const = default;
};

// The layout of the scene's shown phase: beside the target for a click step
// or an indication, resting in the bottom-right corner otherwise.
Staging staging_for_phase(session::Phase const& phase, bool pills, Rect const& screen, Vec2 target_origin, float scale,
                          PlacementMargins const& margins, float panel_width, float panel_height);

// The tallest panel `screen` has room for: with its pill row, inside the
// inner area, and with the mascot standing on it at rest still on the
// screen. A panel's text is cut short rather than grow past it.
float max_panel_height(Rect const& screen, PlacementMargins const& margins, bool pills);

// The target rectangle (already grown) with the mascot pointing at it.
Staging staging_at_target(Rect const& target, bool pills, Rect const& screen, PlacementMargins const& margins,
                          float panel_width, float panel_height);

// The panel placed beside a mascot pose inside the inner area.
Staging staging_beside(MascotPose const& pose, bool pills, Rect const& inner, float panel_width, float panel_height);

// The target of a step in overlay points (not grown).
Rect target_in_points(session::ScreenRect const& target, Vec2 target_origin, float scale);

// The cubic ease of layout changes at progress 0 ... 1.
float staging_ease(float progress);

// Moves between layouts over one second.
struct StagingAnimation {
    double start = 0.0;
    Staging from;
    Staging to;

    void aim(Staging const& staging, double time);
    Staging current(double time) const;
};

} // namespace mirtel::ui
