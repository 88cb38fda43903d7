#pragma once

#include <cstdint>

namespace mirtel::ui {

// The two typeface families of the helper's lettering. Each is Atkinson
// Hyperlegible (Regular or Bold) with DejaVu Sans merged in as the fallback
// for the characters Atkinson lacks.
enum class FontFamily : std::uint8_t {
    Regular = 0,
    Bold = 1,
};

// Glyphs are drawn sharp only at the sizes they were baked at (scaled
// glyphs blur), so each family is baked at these sizes in points; a text of
// another size is drawn with the smallest baked face at least as large,
// scaled down.
inline constexpr float baked_font_sizes[] = {16.0f, 23.0f, 30.0f, 42.0f};

} // namespace mirtel::ui
