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

// Which characters a face holds: every character the windows bake, for
// faces that draw guidance texts or the user's words, which may hold any;
// or only those of the helper's own texts (own_text_characters()), a small
// part of the atlas.
enum class Repertoire : std::uint8_t {
    Any = 0,
    OwnTexts = 1,
};

// A family baked at a size in points. Glyphs are sharp only at the size
// they were baked at (scaled glyphs blur), so every text is drawn with a
// face of its own size; a text of a size not baked would be drawn with the
// smallest face of its family at least as large, scaled down.
struct BakedFace {
    FontFamily family = FontFamily::Regular;
    float size = 0.0f;
    Repertoire repertoire = Repertoire::Any;

    bool operator==(BakedFace const&) const = default;
};

// The faces the overlay's texts are drawn with, each at the size drawn, and
// no more: each costs the atlas its glyphs and the start its time.
inline constexpr BakedFace helper_faces[]{
    {FontFamily::Regular, 22.0f, Repertoire::Any},   // step details
    {FontFamily::Regular, 23.0f, Repertoire::Any},   // bodies, status lines, the request, the done message
    {FontFamily::Bold, 19.0f, Repertoire::OwnTexts}, // pills
    {FontFamily::Bold, 24.0f, Repertoire::OwnTexts}, // small buttons
    {FontFamily::Bold, 26.0f, Repertoire::OwnTexts}, // medium buttons
    {FontFamily::Bold, 30.0f, Repertoire::OwnTexts}, // large buttons, step numbers
    {FontFamily::Bold, 34.0f, Repertoire::Any},      // instructions and indications
    {FontFamily::Bold, 36.0f, Repertoire::OwnTexts}, // the cannot-help title
    {FontFamily::Bold, 38.0f, Repertoire::OwnTexts}, // titles
    {FontFamily::Bold, 40.0f, Repertoire::OwnTexts}, // the quotation marks around the request
    {FontFamily::Bold, 42.0f, Repertoire::OwnTexts}, // the done title
};

// The tray menu's one face (the shortcut beside its first item may be any key).
inline constexpr BakedFace tray_menu_faces[]{{FontFamily::Regular, 15.0f, Repertoire::Any}};

// Which of `faces` draws `family` at `size`: the smallest of the family at
// least as large, else the largest of it; its index. `faces` holds the family.
std::size_t face_for(std::span<BakedFace const> faces, FontFamily family, float size);

// The characters of Repertoire::OwnTexts, as pairs of first and last ended
// by 0, living as long as the process: those of every interface text in the
// three languages, the digits of step numbers and the quotation marks
// around the request.
std::span<std::uint16_t const> own_text_characters();

} // namespace mirtel::ui
