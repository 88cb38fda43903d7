#pragma once

#include "mirtel/ui/fonts.h"
#include "mirtel/ui/shapes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mirtel::ui {

// A size in points of the regular or the bold family.
struct Font {
    FontFamily family = FontFamily::Regular;
    float size = 16.0f;

    static Font regular(float size) { return {FontFamily::Regular, size}; }
    static Font bold(float size) { return {FontFamily::Bold, size}; }
    bool operator==(Font const&) const = default;
};

// A texture of the windows' GPU context.
using TextureId = std::uintptr_t;

struct Vertex {
    Vec2 position;
    Vec2 uv;
    Colour colour; // premultiplied
};

// Triangles, optionally on a texture whose pixels are premultiplied.
struct Mesh {
    std::optional<TextureId> texture;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

// Concentric ellipses around `centre`, from the inside out (no radius
// smaller than the one before), each in its colour; across the band between
// two neighbours one colour blends into the next. Nothing is painted inside
// the first ring, whose radii may be 0 (the centre point), nor outside the
// last.
struct RingGradient {
    struct Ring {
        Vec2 radii;
        Colour colour; // premultiplied

        friend bool operator==(Ring const&, Ring const&) = default;
    };
    Vec2 centre;
    std::vector<Ring> rings;
    // The corners of the polygon that stands for each ellipse in its mesh.
    std::uint32_t segments = 0;

    friend bool operator==(RingGradient const&, RingGradient const&) = default;
};

// The gradient as an untextured mesh: each ring a polygon of `segments`
// points from angle 0 on (one point for radii 0), and between each ring and
// the next, for every k, the triangles (inner k, outer k, outer k + 1) and
// (inner k, outer k + 1, inner k + 1).
Mesh ring_gradient_mesh(RingGradient const& gradient);

// Where every shape of the helper's windows goes. Colours are premultiplied
// and multiplied by the painter's opacity here, once, so that a whole window
// can fade; the implementations see final colours. Lives on the main thread,
// for one window frame.
class Painter {
public:
    virtual ~Painter() = default;

    float opacity() const { return opacity_; }
    void set_opacity(float opacity) { opacity_ = opacity; }

    // A rectangle with corner radius `rounding`.
    void fill_rect(Rect const& rect, float rounding, Colour colour) { do_fill_rect(rect, rounding, faded(colour)); }
    // A rounded rectangle's outline of `width`, lying inside the rectangle.
    void stroke_rect(Rect const& rect, float rounding, float width, Colour colour) {
        do_stroke_rect(rect, rounding, width, faded(colour));
    }
    void fill_ellipse(Vec2 centre, Vec2 radii, Colour colour) { do_fill_ellipse(centre, radii, faded(colour)); }
    void fill_circle(Vec2 centre, float radius, Colour colour) { fill_ellipse(centre, {radius, radius}, colour); }
    void fill_convex(std::span<Vec2 const> points, Colour colour) { do_fill_convex(points, faded(colour)); }
    // A path stroked centred on its points; nothing for a width of 0 or less.
    void stroke_path(std::span<Vec2 const> points, bool closed, float width, Colour colour) {
        if (width > 0.0f)
            do_stroke_path(points, closed, width, faded(colour));
    }
    void line(Vec2 from, Vec2 to, float width, Colour colour) {
        Vec2 const points[] = {from, to};
        stroke_path(points, false, width, colour);
    }
    void mesh(Mesh mesh) {
        if (opacity_ != 1.0f)
            for (Vertex& vertex : mesh.vertices)
                vertex.colour = scaled(vertex.colour, opacity_);
        do_mesh(mesh);
    }
    // The picture of ring_gradient_mesh(gradient).
    void ring_gradient(RingGradient gradient) {
        if (opacity_ != 1.0f)
            for (RingGradient::Ring& ring : gradient.rings)
                ring.colour = scaled(ring.colour, opacity_);
        do_ring_gradient(gradient);
    }
    // One row of text with its top-left corner at `top_left`.
    void text(Vec2 top_left, Font font, std::string_view text, Colour colour) {
        do_text(top_left, font, text, faded(colour));
    }

    // Text measures of the fonts this painter draws with.
    virtual float advance(Font font, char32_t character) const = 0;
    virtual float row_height(Font font) const = 0;

    // Clipping to a rectangle intersected with the current clip.
    virtual void push_clip(Rect const& rect) = 0;
    virtual void pop_clip() = 0;

    // Layers: after split(n), shapes go to the current layer, and merge()
    // puts the layers one over the other, layer 0 at the bottom.
    virtual void split(int layers) = 0;
    virtual void set_layer(int layer) = 0;
    virtual void merge() = 0;

protected:
    virtual void do_fill_rect(Rect const& rect, float rounding, Colour colour) = 0;
    virtual void do_stroke_rect(Rect const& rect, float rounding, float width, Colour colour) = 0;
    virtual void do_fill_ellipse(Vec2 centre, Vec2 radii, Colour colour) = 0;
    virtual void do_fill_convex(std::span<Vec2 const> points, Colour colour) = 0;
    virtual void do_stroke_path(std::span<Vec2 const> points, bool closed, float width, Colour colour) = 0;
    virtual void do_mesh(Mesh const& mesh) = 0;
    // As its mesh, unless the painter has a cheaper way to the same picture.
    virtual void do_ring_gradient(RingGradient const& gradient) { do_mesh(ring_gradient_mesh(gradient)); }
    virtual void do_text(Vec2 top_left, Font font, std::string_view text, Colour colour) = 0;

private:
    Colour faded(Colour colour) const { return opacity_ == 1.0f ? colour : scaled(colour, opacity_); }

    float opacity_ = 1.0f;
};

} // namespace mirtel::ui
