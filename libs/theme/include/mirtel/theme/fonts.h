#pragma once

#include <cstdint>
#include <span>

namespace mirtel::theme {

// The font files built into the executable, as TrueType bytes that live as
// long as the process. GUI toolkits must not take ownership of them.

// Atkinson Hyperlegible Regular: every regular text of the helper.
std::span<unsigned char const> atkinson_hyperlegible_regular();

// Atkinson Hyperlegible Bold: every bold text of the helper.
std::span<unsigned char const> atkinson_hyperlegible_bold();

// DejaVu Sans: the fallback for characters the Atkinson faces lack (Greek,
// Cyrillic, arrows, symbols in a guidance text).
std::span<unsigned char const> dejavu_sans();

// The characters both windows bake into their fonts (pairs of first and
// last, ended by 0): every interface text in the three languages, and the
// fallback's wider repertoire for guidance texts. Dear ImGui 1.86 keeps
// characters in 16 bits, so nothing above U+FFFF can be drawn.
std::span<std::uint16_t const> glyph_ranges();

} // namespace mirtel::theme
