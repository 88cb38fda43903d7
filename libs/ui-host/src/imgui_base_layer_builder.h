#pragma once

#include "base_layer.h"
#include "mirtel/ui/geometry.h"
#include "mirtel/ui/painter.h"

struct ImDrawList;

namespace mirtel::ui_host {

// Builds one frame's base layer, what the window paints under everything
// else, and is the one place that decides it. A shape goes into the base
// layer while nothing lies over it yet (the window's draw list is still
// empty and no clip of the painter's is in force) and the layer can paint
// it: a rectangle of flat colour with square corners below every gradient,
// cleared; a shadeable() ring gradient, drawn as shaded rectangles.
// Anything else is drawn in the draw list. GlWindow::paint makes one for
// its callback over the window's draw list and renders the layer it built;
// main thread.
class BaseLayerBuilder {
public:
    explicit BaseLayerBuilder(ImDrawList const& list) : list_(list) {}

    // Whether the layer took the shape (window points, premultiplied); what
    // it did not take the caller draws. `clipped` while a clip of the
    // painter's is in force.
    bool take_fill(ui::Rect const& rect, float rounding, ui::Colour colour, bool clipped);
    bool take_gradient(ui::RingGradient const& gradient, bool clipped);

    // Nothing painted so far, neither into the layer nor into the draw list.
    bool drew_nothing() const;

    BaseLayer const& layer() const { return layer_; }

private:
    bool under_everything(bool clipped) const;

    ImDrawList const& list_;
    BaseLayer layer_;
};

} // namespace mirtel::ui_host
