#pragma once

#include "mirtel/ui/painter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::ui {

struct TextRow {
    std::string text;
    float width = 0.0f;
};

// Text broken into rows, ready to paint. An empty text is one empty row.
struct TextLayout {
    Font font;
    float row_height = 0.0f;
    std::vector<TextRow> rows;

    float width() const;
    float height() const { return row_height * static_cast<float>(rows.size()); }
};

struct LayoutOptions {
    // Rows break at spaces (inside a word when one word is wider) so that no
    // row is wider; none keeps each line on one row.
    std::optional<float> wrap_width;
    // The font's own row height when absent.
    std::optional<float> row_height;
    // Text beyond this many rows is dropped and the last row ends with "…".
    std::optional<std::size_t> max_rows;
};

TextLayout layout_text(Painter const& painter, std::string_view text, Font font, LayoutOptions const& options = {});

// Paints every non-empty row, the first with its top-left corner at `top_left`.
void paint_text(Painter& painter, Vec2 top_left, TextLayout const& layout, Colour colour);

} // namespace mirtel::ui
