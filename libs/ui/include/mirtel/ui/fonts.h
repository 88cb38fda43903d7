#pragma once

#include <cstdint>
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace mirtel::ui {

// The two typeface families of the helper's lettering. Each is Atkinson
// Hyperlegible (Regular or Bold) with DejaVu Sans merged in as the fallback
// for the characters Atkinson lacks.
enum class FontFamily : std::uint8_t {
    Regular = 0,
    Bold = 1,
};

// Dear ImGui draws a font only at the sizes baked into its atlas (scaled
// glyphs blur), so each family is baked at these sizes in points; a text
// of another size is drawn with the smallest baked face at least as large,
// scaled down. Glyphs above U+FFFF (emoji) cannot be drawn at all: this
// ImGui keeps characters in 16 bits.
inline constexpr float baked_font_sizes[] = {16.0f, 23.0f, 30.0f, 42.0f};

// Replaces the fonts of `atlas` (the current ImGui context's is
// ImGui::GetIO().Fonts) with the helper's two families at every baked size,
// Regular first. Installing again gives the same fonts. The atlas is built
// by the renderer when it makes its texture (or by atlas.Build()). Main
// thread, like every ImGui call.
void install_fonts(ImFontAtlas& atlas);

// The face of `family` to draw `size` points with, in an atlas that
// install_fonts filled; pass the size itself on to ImDrawList::AddText and
// ImFont::CalcTextSizeA.
ImFont* font(ImFontAtlas& atlas, FontFamily family, float size);

// The characters each face holds (pairs of first and last, ended by 0):
// every interface text in the three languages, and the fallback's wider
// repertoire for guidance texts.
std::span<std::uint16_t const> glyph_ranges();

} // namespace mirtel::ui
