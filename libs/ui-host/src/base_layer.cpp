/*
 * Turns a layer's fills and gradients into the clears and shaded rectangles that paint it. Both
 * results start from base_cells(), which cuts the window along the fills' edges into cells of one
 * blended colour. base_clears() reduces the cells to one clear of the whole window and the
 * exceptions to it, and base_rects() works the gradients into each cell's colour. Both need the
 * same layer and size, or the rectangles would not match the clears beneath them.
 */
#include "base_layer.h"

#include "mirtel/support/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace mirtel::ui_host {

namespace {

// The first pixel whose centre lies at or after `x`: the rasteriser's
// rule for the edges of what it fills.
int pixel_edge(float x, int limit) {
    // Pixel 10 has its centre at 10.5, so an edge at 10.5 gives 10 and one at 10.6 gives 11. Right
    // and bottom edges use the same rule and are exclusive, so fills that share an edge neither
    // overlap nor leave a gap.
    return std::clamp(support::round_saturating<int>(std::ceil(x - 0.5f)), 0, limit);
}

ui::Colour over(ui::Colour top, ui::Colour below) {
    // With premultiplied colours the top is added whole and only the lower one is weakened: black
    // at alpha 128 over an opaque grey of 100 gives 100 × 0.498, rounded to 50, and alpha 255.
    float const keep = 1.0f - static_cast<float>(top.a) / 255.0f;
    auto const channel = [&](std::uint8_t t, std::uint8_t b) {
        return support::round_saturating<std::uint8_t>(static_cast<float>(t) + static_cast<float>(b) * keep);
    };
    return {channel(top.r, below.r), channel(top.g, below.g), channel(top.b, below.b), channel(top.a, below.a)};
}

// The grid that the fills' edges make over the window, each cell in its one
// colour: every fill over it blended over the one before.
std::vector<BaseClear> base_cells(BaseLayer const& layer, int width, int height) {
    struct PixelFill {
        int left, top, right, bottom;
        ui::Colour colour;
    };
    std::vector<PixelFill> fills;
    // The window's own edges are in the grid from the start, so the cells cover all of it even
    // without fills.
    std::vector<int> xs{0, width};
    std::vector<int> ys{0, height};
    for (BaseLayer::Fill const& fill : layer.fills) {
        PixelFill const pixels{pixel_edge(fill.rect.min.x, width), pixel_edge(fill.rect.min.y, height),
                               pixel_edge(fill.rect.max.x, width), pixel_edge(fill.rect.max.y, height), fill.colour};
        // Fills that cover no pixel centre or lie outside the window would only add needless cuts.
        if (pixels.left >= pixels.right || pixels.top >= pixels.bottom)
            continue;
        fills.push_back(pixels);
        xs.insert(xs.end(), {pixels.left, pixels.right});
        ys.insert(ys.end(), {pixels.top, pixels.bottom});
    }
    std::ranges::sort(xs);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::ranges::sort(ys);
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<BaseClear> cells;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j)
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            // Every fill's edges are grid lines, so a cell lies wholly inside or wholly outside
            // each fill, and one colour is enough for it.
            ui::Colour colour{0, 0, 0, 0};
            for (PixelFill const& fill : fills)
                if (fill.left <= xs[i] && xs[i + 1] <= fill.right && fill.top <= ys[j] && ys[j + 1] <= fill.bottom)
                    colour = over(fill.colour, colour);
            cells.push_back({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], colour});
        }
    return cells;
}

} // namespace

std::vector<BaseClear> base_clears(BaseLayer const& layer, int width, int height) {
    std::vector<BaseClear> const cells = base_cells(layer, width, height);
    std::map<std::uint32_t, long long> area_of_colour;
    auto const key = [](ui::Colour c) {
        return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
    };
    for (BaseClear const& cell : cells)
        area_of_colour[key(cell.colour)] += static_cast<long long>(cell.width) * cell.height;
    // Areas are summed by colour, not by cell. In a 100 × 50 window with one fill over columns 20
    // to 60, the two bare sides make 3000 pixels against 2000, so the window is cleared
    // transparent and the fill gets the only other clear. With no cells this is the end iterator,
    // which the loops below then never read.
    auto const widest = std::ranges::max_element(area_of_colour, {}, [](auto const& entry) { return entry.second; });
    std::vector<BaseClear> clears;
    ui::Colour background{0, 0, 0, 0};
    for (BaseClear const& cell : cells)
        if (key(cell.colour) == widest->first)
            background = cell.colour;
    // Must come first, as it would wipe out the clears of the other cells.
    clears.push_back({0, 0, width, height, background});
    for (BaseClear const& cell : cells)
        if (key(cell.colour) != widest->first)
            clears.push_back(cell);
    return clears;
}

std::vector<ShadedRect> base_rects(BaseLayer const& layer, int width, int height) {
    std::vector<ShadedRect> rects;
    if (layer.gradients.empty())
        return rects;
    for (BaseClear const& cell : base_cells(layer, width, height)) {
        ui::Rect const area{{static_cast<float>(cell.x), static_cast<float>(cell.y)},
                            {static_cast<float>(cell.x + cell.width), static_cast<float>(cell.y + cell.height)}};
        // The gradients are worked out separately for each cell because the rectangles are drawn
        // without blending and must already contain the flat colour below.
        std::vector<ShadedRect> const shaded = shaded_rects(layer.gradients, cell.colour, area);
        rects.insert(rects.end(), shaded.begin(), shaded.end());
    }
    return rects;
}

} // namespace mirtel::ui_host
