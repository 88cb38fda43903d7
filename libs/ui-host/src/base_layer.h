#pragma once

#include "mirtel/ui/geometry.h"
#include "mirtel/ui/painter.h"
#include "shaded_rects.h"

#include <vector>

namespace mirtel::ui_host {

// What a window shows at the very bottom, below everything its draw lists
// hold: rectangles of flat colour (the veil, the dimmed bands around a
// target), then ring gradients over them (the shade behind the helper, the
// eye's glow). The renderer paints the rectangles by clearing the
// framebuffer, and the gradients as shaded rectangles drawn with no
// blending, their colours blended over the flat ones beforehand: either
// costs a software rasteriser about as little as a clear, where blending a
// shape over the whole window costs it as much as the rest of the frame.
// BaseLayerBuilder decides what goes here.
struct BaseLayer {
    struct Fill {
        ui::Rect rect;     // window points
        ui::Colour colour; // premultiplied

        friend bool operator==(Fill const&, Fill const&) = default;
    };
    // In painting order: a later fill lies over an earlier one.
    std::vector<Fill> fills;
    // Over the fills, in painting order; each one shadeable(), in window
    // points.
    std::vector<ui::RingGradient> gradients;

    bool empty() const { return fills.empty() && gradients.empty(); }

    friend bool operator==(BaseLayer const&, BaseLayer const&) = default;
};

// One clear of a base layer: the colour and the window's pixels it covers,
// rows counted from the top.
struct BaseClear {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ui::Colour colour;
    bool operator==(BaseClear const&) const = default;
};

// The clears that paint `layer` over a transparent window of `width` ×
// `height` pixels: first the whole window in the colour that covers most of
// it, then each part of another colour. A pixel belongs to a rectangle when
// its centre lies inside, as the rasteriser decides for a drawn one.
std::vector<BaseClear> base_clears(BaseLayer const& layer, int width, int height);

// The shaded rectangles that paint the gradients of `layer` over its clears,
// in a window of `width` × `height` pixels.
std::vector<ShadedRect> base_rects(BaseLayer const& layer, int width, int height);

} // namespace mirtel::ui_host
