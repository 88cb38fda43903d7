#pragma once

#include <cstdint>

struct ImFont;
struct ImFontAtlas;

namespace mirtel::theme {

enum class FontWeight : std::uint8_t {
    Regular = 0,
    Bold = 1,
};

// How finely a face's glyphs are placed across: 1 fills an atlas half as
// wide as 2, for a sharpness that large type does not need.
struct FontBaking {
    int horizontal_oversampling = 1;
};

// Bakes Atkinson Hyperlegible of `weight` at `size` points into `atlas`,
// with DejaVu Sans merged in for the characters Atkinson lacks (a face
// merged later never replaces a glyph an earlier one gave), over the glyph
// ranges both windows share; gives the new font. The embedded bytes stay
// owned by the program. Main thread, like every ImGui call.
ImFont* add_font(ImFontAtlas& atlas, FontWeight weight, float size, FontBaking baking = {});

} // namespace mirtel::theme
