/*
 * Checks how text is broken into rows and measured. The recording painter stands in for real font
 * metrics with a fixed character width, so the expected breaks can be counted by hand: a width of
 * 25 holds five characters at size 10.
 */
#include "mirtel/ui/text_layout.h"

#include "recording_painter.h"

#include <gtest/gtest.h>

namespace mirtel::ui {
namespace {

using test_doubles::RecordingPainter;

// Keeps only the text of the rows, so that a whole layout compares with a plain list of strings.
std::vector<std::string> rows_of(TextLayout const& layout) {
    std::vector<std::string> rows;
    for (TextRow const& row : layout.rows)
        rows.push_back(row.text);
    return rows;
}

TEST(LayoutText, WrapsAtSpacesWithinTheWidth) {
    RecordingPainter painter; // every character is 5 wide at size 10
    struct Case {
        char const* name;
        char const* text;
        std::optional<float> wrap;
        std::optional<std::size_t> max_rows;
        std::vector<std::string> rows;
    };
    // In the ellipsis case \"cc dd\" already fills 25, and the ellipsis would make it 30, so the
    // last d gives way to it.
    Case const cases[] = {
        {"one line without wrapping", "hello big world", std::nullopt, std::nullopt, {"hello big world"}},
        {"breaks at the last space that fits", "hello big world", 50, std::nullopt, {"hello big", "world"}},
        {"a word wider than the row breaks inside", "abcdefghijkl", 25, std::nullopt, {"abcde", "fghij", "kl"}},
        {"newlines start rows", "ab\ncd", std::nullopt, std::nullopt, {"ab", "cd"}},
        {"an empty text is one empty row", "", 50, std::nullopt, {""}},
        {"rows beyond the limit end with an ellipsis", "aa bb cc dd ee", 25, 2, {"aa bb", "cc d…"}},
        {"rows within the limit are kept", "aa bb cc", 25, 2, {"aa bb", "cc"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout const layout = layout_text(painter, c.text, Font::regular(10),
                                              {.wrap_width = c.wrap, .row_height = {}, .max_rows = c.max_rows});
        EXPECT_EQ(rows_of(layout), c.rows);
        // The ellipsis counts towards the width too, so a shortened row must also stay within the
        // wrap width.
        for (TextRow const& row : layout.rows) {
            if (c.wrap) {
                EXPECT_LE(row.width, *c.wrap);
            }
        }
    }
}

TEST(LayoutText, MeasuresRowsAndHeight) {
    RecordingPainter painter;
    TextLayout const layout =
        layout_text(painter, "aa bb cc", Font::regular(10), {.wrap_width = 25, .row_height = 30, .max_rows = {}});
    // \"aa bb\" is 5 characters of 5 = 25 and just fits, which leaves \"cc\" for a second row; two
    // rows of 30 make 60.
    EXPECT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(layout.width(), 25.0f);
    EXPECT_EQ(layout.height(), 60.0f);
}

} // namespace
} // namespace mirtel::ui
