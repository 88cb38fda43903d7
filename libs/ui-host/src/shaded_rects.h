#pragma once

#include "mirtel/ui/painter.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace mirtel::ui_host {

// Premultiplied red, green, blue and alpha, each 0 … 1.
using Rgba = std::array<float, 4>;

// A rectangle of whole window pixels whose colour changes evenly across it,
// given at its corners: top left, top right, bottom right, bottom left.
// Every value is a multiple of 2^-16, so that in float arithmetic the right
// corners differ from the left ones by exactly the same amount at the top
// and at the bottom, and the bottom ones from the top ones on the left and
// on the right. That is what Mesa's software rasteriser (llvmpipe) asks of
// two triangles before it draws them as one rectangle on its linear path,
// at a fraction of the cost of triangles, where its 64-pixel tile holds
// nothing but such rectangles.
struct ShadedRect {
    ui::Rect rect;
    std::array<Rgba, 4> corners;
};

// Whether shaded_rects() paints `gradient`: at least two rings, the first a
// point or an ellipse, each later one strictly larger than the one before in
// both radii (a band's colour slope divides by its width, so no band may be
// empty), the outer ring transparent, and so is a first ring that is not a
// point (no rectangle follows a curve where the colour jumps).
bool shadeable(ui::RingGradient const& gradient);

// Rectangles, drawn with no blending, that paint `gradients` (shadeable, in
// painting order) over `below`, a flat colour, within `area` (whole window
// pixels): their colours are the gradients' blended over `below`, within
// about one level per channel of the gradients' meshes blended there. None
// crosses the edge of a 64-pixel tile; they grow smaller only where the
// colour bends (at a ring, or along a ring's curve), and lie only where a
// gradient paints.
std::vector<ShadedRect> shaded_rects(std::span<ui::RingGradient const> gradients, ui::Colour below,
                                     ui::Rect const& area);

} // namespace mirtel::ui_host
