/*
 * Breaks text into measured rows and paints them. layout_text splits at newlines and wraps each
 * line on glyph advances; when rows are cut off, the last one kept ends in an ellipsis. paint_text
 * then only steps down by the stored row height.
 */
#include "mirtel/ui/text_layout.h"

#include "mirtel/support/utf8.h"

#include <algorithm>

namespace mirtel::ui {

namespace {

// One decoded scalar with its byte range [begin, end), so a row can be cut from the string without
// splitting a UTF-8 sequence.
struct Glyph {
    std::size_t begin = 0;
    std::size_t end = 0;
    float advance = 0.0f;
    bool space = false;
};

std::vector<Glyph> glyphs_of(Painter const& painter, std::string_view line, Font font) {
    std::vector<Glyph> glyphs;
    for (std::size_t at = 0; at < line.size();) {
        support::DecodedScalar const decoded = support::decode_utf8(line, at);
        glyphs.push_back({at, at + decoded.length, painter.advance(font, decoded.scalar), decoded.scalar == U' '});
        at += decoded.length;
    }
    return glyphs;
}

// The row made of glyphs [first, last) without its trailing spaces.
TextRow row_of(std::string_view line, std::vector<Glyph> const& glyphs, std::size_t first, std::size_t last) {
    while (last > first && glyphs[last - 1].space)
        --last;
    TextRow row;
    if (last == first)
        return row;
    row.text = std::string(line.substr(glyphs[first].begin, glyphs[last - 1].end - glyphs[first].begin));
    for (std::size_t i = first; i < last; ++i)
        row.width += glyphs[i].advance;
    return row;
}

// Fills a row until a glyph overflows, then goes back to the last space. With glyphs 10 wide and a
// limit of 30, "ab cde" overflows at "c" and gives the rows "ab" and "cde".
void wrap_line(Painter const& painter, std::string_view line, Font font, std::optional<float> wrap_width,
               std::vector<TextRow>& rows) {
    std::vector<Glyph> const glyphs = glyphs_of(painter, line, font);
    std::size_t first = 0;
    while (true) {
        float width = 0.0f;
        std::size_t break_at = first; // one past the last space seen in this row
        std::size_t i = first;
        for (; i < glyphs.size(); ++i) {
            // A space may hang over the limit, because row_of drops trailing spaces.
            bool const overflows = wrap_width && width + glyphs[i].advance > *wrap_width && !glyphs[i].space;
            // The first glyph is taken even when it is too wide; otherwise first would not advance
            // and the loop would not end.
            if (overflows && i > first)
                break;
            width += glyphs[i].advance;
            if (glyphs[i].space)
                break_at = i + 1;
        }
        // An empty line ends here at once and adds an empty row, so blank lines keep their height.
        if (i == glyphs.size()) {
            rows.push_back(row_of(line, glyphs, first, i));
            return;
        }
        // Without a space in the row, the word itself is split before glyph i.
        std::size_t const end = break_at > first ? break_at : i;
        rows.push_back(row_of(line, glyphs, first, end));
        first = end;
        while (first < glyphs.size() && glyphs[first].space)
            ++first;
        if (first == glyphs.size())
            return;
    }
}

void end_with_ellipsis(Painter const& painter, TextRow& row, Font font, std::optional<float> wrap_width) {
    constexpr std::string_view ellipsis = "…";
    float const ellipsis_width = painter.advance(font, U'…');
    std::vector<Glyph> glyphs = glyphs_of(painter, row.text, font);
    std::size_t count = glyphs.size();
    float width = row.width;
    // Trailing spaces go too, so the mark follows a visible glyph. With a limit of 50, an ellipsis
    // of 10 and five glyphs of 10, one glyph goes: 40 + 10 fits.
    while (count > 0 && (glyphs[count - 1].space || (wrap_width && width + ellipsis_width > *wrap_width))) {
        width -= glyphs[count - 1].advance;
        --count;
    }
    row.text = row.text.substr(0, count == 0 ? 0 : glyphs[count - 1].end);
    row.text += ellipsis;
    // Repeated float subtraction can end slightly below zero.
    row.width = std::max(width, 0.0f) + ellipsis_width;
}

} // namespace

float TextLayout::width() const {
    float width = 0.0f;
    for (TextRow const& row : rows)
        width = std::max(width, row.width);
    return width;
}

TextLayout layout_text(Painter const& painter, std::string_view text, Font font, LayoutOptions const& options) {
    TextLayout layout{font, options.row_height.value_or(painter.row_height(font)), {}};
    std::size_t line_start = 0;
    while (true) {
        std::size_t const newline = text.find('\n', line_start);
        std::string_view const line =
            text.substr(line_start, newline == std::string_view::npos ? text.npos : newline - line_start);
        wrap_line(painter, line, font, options.wrap_width, layout.rows);
        if (newline == std::string_view::npos)
            break;
        line_start = newline + 1;
    }
    if (options.max_rows && layout.rows.size() > *options.max_rows) {
        // A limit of zero still keeps one row, which back() below needs.
        layout.rows.resize(std::max<std::size_t>(*options.max_rows, 1));
        end_with_ellipsis(painter, layout.rows.back(), font, options.wrap_width);
    }
    return layout;
}

void paint_text(Painter& painter, Vec2 top_left, TextLayout const& layout, Colour colour) {
    float y = top_left.y;
    for (TextRow const& row : layout.rows) {
        if (!row.text.empty())
            painter.text({top_left.x, y}, layout.font, row.text, colour);
        y += layout.row_height;
    }
}

} // namespace mirtel::ui
