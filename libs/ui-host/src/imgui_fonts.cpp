#include "imgui_fonts.h"

#include "mirtel/theme/imgui_fonts.h"

#include <imgui.h>

#include <cassert>
#include <iterator>

namespace mirtel::ui_host {

namespace {

std::size_t size_index(float size) {
    for (std::size_t index = 0; index < std::size(ui::baked_font_sizes); ++index)
        if (size <= ui::baked_font_sizes[index])
            return index;
    return std::size(ui::baked_font_sizes) - 1;
}

} // namespace

void install_fonts(ImFontAtlas& atlas) {
    atlas.Clear();
    // Four sizes of two families with their fallback fill a 2048 × 2048
    // atlas without horizontal oversampling; with it they take twice that,
    // for a sharpness the panel's large type does not need.
    for (theme::FontWeight const weight : {theme::FontWeight::Regular, theme::FontWeight::Bold})
        for (float const size : ui::baked_font_sizes)
            theme::add_font(atlas, weight, size, {.horizontal_oversampling = 1});
}

ImFont* font(ImFontAtlas& atlas, ui::FontFamily family, float size) {
    std::size_t const index = static_cast<std::size_t>(family) * std::size(ui::baked_font_sizes) + size_index(size);
    assert(static_cast<std::size_t>(atlas.Fonts.Size) == 2 * std::size(ui::baked_font_sizes) && "install_fonts first");
    return atlas.Fonts[static_cast<int>(index)];
}

} // namespace mirtel::ui_host
