#include "mirtel/theme/fonts.h"

#include <cstddef>

namespace mirtel::embedded {

// Generated at build time from the font files (cmake/EmbedFile.cmake).
extern unsigned char const atkinson_hyperlegible_regular[];
extern std::size_t const atkinson_hyperlegible_regular_size;
extern unsigned char const atkinson_hyperlegible_bold[];
extern std::size_t const atkinson_hyperlegible_bold_size;
extern unsigned char const dejavu_sans[];
extern std::size_t const dejavu_sans_size;

} // namespace mirtel::embedded

namespace mirtel::theme {

std::span<unsigned char const> atkinson_hyperlegible_regular() {
    return {embedded::atkinson_hyperlegible_regular, embedded::atkinson_hyperlegible_regular_size};
}

std::span<unsigned char const> atkinson_hyperlegible_bold() {
    return {embedded::atkinson_hyperlegible_bold, embedded::atkinson_hyperlegible_bold_size};
}

std::span<unsigned char const> dejavu_sans() {
    return {embedded::dejavu_sans, embedded::dejavu_sans_size};
}

namespace {

constexpr std::uint16_t ranges[]{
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

} // namespace

std::span<std::uint16_t const> glyph_ranges() {
    return ranges;
}

} // namespace mirtel::theme
