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

} // namespace mirtel::theme
