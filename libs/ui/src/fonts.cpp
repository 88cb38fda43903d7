#include "mirtel/ui/fonts.h"

#include "mirtel/theme/fonts.h"

#include <imgui.h>

#include <cassert>
#include <cstdio>
#include <iterator>

namespace mirtel::ui {

namespace {

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "ImGui is built with 16-bit characters");

constexpr ImWchar ranges[]{
    0x0020, 0x024F, // Basic Latin, Latin-1, Latin Extended-A (Lithuanian) and -B
    0x0370, 0x03FF, // Greek
    0x0400, 0x04FF, // Cyrillic
    0x2000, 0x206F, // General Punctuation: dashes, quotes, the ellipsis
    0x20A0, 0x20CF, // currency signs
    0x2100, 0x214F, // letterlike symbols
    0x2190, 0x21FF, // arrows, as in "File → Print"
    0x2212, 0x2212, // minus sign
    0x25A0, 0x25FF, // geometric shapes
    0x2713, 0x2718, // check marks and crosses
    0x2B50, 0x2B50, // star
    0xFFFD, 0xFFFD, // replacement character, drawn for what no face holds
    0,
};

struct Face {
    std::span<unsigned char const> bytes;
    char const* name;
};

void add_face(ImFontAtlas& atlas, Face face, float size, bool merged) {
    ImFontConfig config;
    // The bytes are static: the atlas must neither free nor copy-and-own them.
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merged;
    // Four sizes of two families with their fallback fill a 2048 × 2048
    // atlas per window without horizontal oversampling; with it they take
    // twice that, for a sharpness the panel's large type does not need.
    config.OversampleH = 1;
    config.OversampleV = 1;
    std::snprintf(config.Name, sizeof config.Name, "%s, %gpt", face.name, static_cast<double>(size));
    // A face merged later never replaces a glyph an earlier face gave, so
    // Atkinson's glyphs win and DejaVu only fills the gaps.
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(face.bytes.data()), static_cast<int>(face.bytes.size()), size,
                               &config, ranges);
}

std::size_t size_index(float size) {
    for (std::size_t index = 0; index < std::size(baked_font_sizes); ++index)
        if (size <= baked_font_sizes[index])
            return index;
    return std::size(baked_font_sizes) - 1;
}

} // namespace

void install_fonts(ImFontAtlas& atlas) {
    atlas.Clear();
    Face const fallback{theme::dejavu_sans(), "DejaVu Sans"};
    Face const families[] = {
        {theme::atkinson_hyperlegible_regular(), "Atkinson Hyperlegible"},
        {theme::atkinson_hyperlegible_bold(), "Atkinson Hyperlegible Bold"},
    };
    for (Face const& family : families) {
        for (float const size : baked_font_sizes) {
            add_face(atlas, family, size, false);
            add_face(atlas, fallback, size, true);
        }
    }
}

ImFont* font(ImFontAtlas& atlas, FontFamily family, float size) {
    std::size_t const index = static_cast<std::size_t>(family) * std::size(baked_font_sizes) + size_index(size);
    assert(static_cast<std::size_t>(atlas.Fonts.Size) == 2 * std::size(baked_font_sizes) && "install_fonts first");
    return atlas.Fonts[static_cast<int>(index)];
}

std::span<std::uint16_t const> glyph_ranges() {
    return ranges;
}

} // namespace mirtel::ui
