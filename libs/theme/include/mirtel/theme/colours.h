#pragma once

#include <cstdint>

namespace mirtel::theme {

// A colour as four bytes with premultiplied alpha: every colour channel is
// already multiplied by the alpha.
struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(Colour, Colour) = default;
};

// The colours the helper's overlay and the settings window both use.
inline constexpr Colour amber{255, 214, 10, 255};         // #FFD60A: accent, borders, primary buttons
inline constexpr Colour panel{20, 22, 26, 255};           // #14161A: panels, dark labels on amber
inline constexpr Colour muted_text{200, 204, 210, 255};   // #C8CCD2: secondary text
inline constexpr Colour outline_grey{154, 160, 168, 255}; // #9AA0A8: outlines, weak text
inline constexpr Colour white{255, 255, 255, 255};

// The colour × a (0 ≤ a ≤ 1): each of the four channels multiplied by a,
// plus one half, cut to an integer and kept within 0…255.
Colour scaled(Colour colour, float a);

// The colour as Dear ImGui's packed straight-alpha value (IM_COL32 layout:
// red in the lowest byte), which is what its renderer blends. Channels are
// divided by the alpha and rounded; a fully transparent colour gives 0.
std::uint32_t straight_alpha(Colour colour);

} // namespace mirtel::theme
