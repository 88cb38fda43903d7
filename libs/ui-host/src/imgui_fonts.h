#pragma once

#include "mirtel/ui/fonts.h"

struct ImFont;
struct ImFontAtlas;

namespace mirtel::ui_host {

// Replaces the fonts of `atlas` (the current ImGui context's is
// ImGui::GetIO().Fonts) with the helper's two families at every baked size,
// Regular first. Installing again gives the same fonts. The atlas is built
// when the renderer uploads it (or by atlas.Build()). Main thread, like
// every ImGui call.
void install_fonts(ImFontAtlas& atlas);

// The face of `family` to draw `size` points with, in an atlas that
// install_fonts filled; pass the size itself on to ImDrawList::AddText and
// ImFont::CalcTextSizeA.
ImFont* font(ImFontAtlas& atlas, ui::FontFamily family, float size);

} // namespace mirtel::ui_host
