/*
 * Divides a frame's shapes between a base layer and the draw list: once a refused shape has put
 * vertices into the list, the layer takes nothing more.
 */
#include "imgui_base_layer_builder.h"

#include <imgui.h>

namespace mirtel::ui_host {

bool BaseLayerBuilder::under_everything(bool clipped) const {
    return !clipped && list_.VtxBuffer.Size == 0;
}

bool BaseLayerBuilder::take_fill(ui::Rect const& rect, float rounding, ui::Colour colour, bool clipped) {
    // A fill over a gradient would have to be cut out of its rectangles.
    bool const takes = under_everything(clipped) && rounding <= 0.0f && layer_.gradients.empty();
    // A taken fill adds no vertices, so further fills can still follow it, in painting order.
    if (takes)
        layer_.fills.push_back({rect, colour});
    return takes;
}

bool BaseLayerBuilder::take_gradient(ui::RingGradient const& gradient, bool clipped) {
    bool const takes = under_everything(clipped) && shadeable(gradient);
    if (takes)
        layer_.gradients.push_back(gradient);
    return takes;
}

bool BaseLayerBuilder::drew_nothing() const {
    return layer_.empty() && list_.VtxBuffer.Size == 0;
}

} // namespace mirtel::ui_host
