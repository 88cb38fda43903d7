#pragma once

#include "mirtel/ui/fonts.h"

#include <future>
#include <memory>
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace mirtel::ui_host {

// Replaces the fonts of `atlas` (the current ImGui context's is
// ImGui::GetIO().Fonts) with `faces`, in their order. Installing again
// gives the same fonts. The atlas is built when the renderer uploads it (or
// by atlas.Build()). Main thread, like every ImGui call.
void install_fonts(ImFontAtlas& atlas, std::span<ui::BakedFace const> faces);

// An atlas of `faces`, built (its glyphs rasterised, its pixels ready to
// upload) and without the font files it was built from, so it cannot be
// built again: the part of a window's start that needs no display, so it
// can be done on another thread meanwhile. No ImGui context may be current
// on any thread while one is baked: ImGui counts its allocations in the
// current one.
std::unique_ptr<ImFontAtlas> bake_fonts(std::span<ui::BakedFace const> faces);

// bake_fonts() on a thread of its own.
std::future<std::unique_ptr<ImFontAtlas>> bake_fonts_meanwhile(std::span<ui::BakedFace const> faces);

// The font to draw `family` at `size` with, in an atlas that install_fonts
// filled with `faces`; pass the size itself on to ImDrawList::AddText and
// ImFont::CalcTextSizeA.
ImFont* font(ImFontAtlas& atlas, std::span<ui::BakedFace const> faces, ui::FontFamily family, float size);

} // namespace mirtel::ui_host
