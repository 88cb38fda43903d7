#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirtel::ui {

// The two typeface families of the helper's lettering. Each is Atkinson
// Hyperlegible (Regular or Bold) with DejaVu Sans merged in as the fallback
// for the characters Atkinson lacks.
enum class FontFamily : std::uint8_t {
    Regular = 0,
    Bold = 1,
};

// A family baked at a size in points. Glyphs are drawn sharp only at the
// sizes they were baked at (scaled glyphs blur), so a text of another size
// is drawn with the smallest baked face of its family at least as large,
// scaled down.
struct BakedFace {
    FontFamily family = FontFamily::Regular;
    float size = 0.0f;

    bool operator==(BakedFace const&) const = default;
};

// The faces the overlay's texts are drawn with, and no more: bodies and
// details in Regular 23; pills in Bold 23, buttons and step numbers in
// Bold 30, titles and instructions in Bold 42. Each costs the atlas its
// glyphs and the start its time.
inline constexpr BakedFace helper_faces[]{
    {FontFamily::Regular, 23.0f},
    {FontFamily::Bold, 23.0f},
    {FontFamily::Bold, 30.0f},
    {FontFamily::Bold, 42.0f},
};

// The tray menu's one face.
inline constexpr BakedFace tray_menu_faces[]{{FontFamily::Regular, 16.0f}};

// Which of `faces` draws `family` at `size`: the smallest of the family at
// least as large, else the largest of it; its index. `faces` holds the family.
std::size_t face_for(std::span<BakedFace const> faces, FontFamily family, float size);

} // namespace mirtel::ui
