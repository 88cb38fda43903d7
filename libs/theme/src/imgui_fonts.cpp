#include "mirtel/theme/imgui_fonts.h"

#include "mirtel/theme/fonts.h"

#include <imgui.h>

#include <charconv>
#include <cstddef>
#include <span>
#include <string>

namespace mirtel::theme {

namespace {

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "ImGui is built with 16-bit characters");

// Puts "{name}, {size}pt" in Dear ImGui's fixed-size label of a face, cut
// short where it does not fit: the label only names the face in Dear ImGui's
// debugging tools.
template <std::size_t capacity>
void set_label(char (&label)[capacity], char const* name, float size) {
    std::string text = name;
    text += ", ";
    char number[32];
    text.append(number, std::to_chars(number, number + sizeof number, size).ptr);
    text += "pt";
    std::size_t const length = text.copy(label, capacity - 1);
    label[length] = '\0';
}

ImFont* add_face(ImFontAtlas& atlas, std::span<unsigned char const> bytes, char const* name, float size, bool merged,
                 FontBaking baking) {
    ImFontConfig config;
    // The bytes are static: the atlas must not free them (it copies them
    // and owns the copy).
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merged;
    config.OversampleH = baking.horizontal_oversampling;
    config.OversampleV = 1;
    set_label(config.Name, name, size);
    std::span<std::uint16_t const> const characters = baking.characters.empty() ? glyph_ranges() : baking.characters;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), size,
                                      &config, reinterpret_cast<ImWchar const*>(characters.data()));
}

} // namespace

ImFont* add_font(ImFontAtlas& atlas, FontWeight weight, float size, FontBaking baking) {
    bool const bold = weight == FontWeight::Bold;
    ImFont* font = add_face(atlas, bold ? atkinson_hyperlegible_bold() : atkinson_hyperlegible_regular(),
                            bold ? "Atkinson Hyperlegible Bold" : "Atkinson Hyperlegible", size, false, baking);
    add_face(atlas, dejavu_sans(), "DejaVu Sans", size, true, baking);
    return font;
}

} // namespace mirtel::theme
