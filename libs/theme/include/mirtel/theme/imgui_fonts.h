#pragma once

#include <cstdint>
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace mirtel::theme {

enum class FontWeight : std::uint8_t {
    Regular = 0,
    Bold = 1,
};

struct FontBaking {
    // How finely a face's glyphs are placed across: each glyph is baked this
    // many times as wide, so that one drawn between two pixels stays sharp;
    // the atlas grows by as much.
    int horizontal_oversampling = 1;
    // The characters to bake, as pairs of first and last ended by 0, which
    // must live as long as the atlas; none given: glyph_ranges().
    std::span<std::uint16_t const> characters = {};
};

// Bakes Atkinson Hyperlegible of `weight` at `size` points into `atlas`,
// with DejaVu Sans merged in for the characters Atkinson lacks (a face
// merged later never replaces a glyph an earlier one gave), over the
// characters of `baking`; gives the new font. The embedded bytes stay owned
// by the program. Main thread, like every ImGui call.
ImFont* add_font(ImFontAtlas& atlas, FontWeight weight, float size, FontBaking baking = {});

} // namespace mirtel::theme
