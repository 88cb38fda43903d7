#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::support {

// One step of UTF-8 decoding. For a well-formed sequence, its scalar value and
// length; for an ill-formed one, U+FFFD and the length of its maximal subpart
// (at least 1), so that decoding can go on after it.
struct DecodedScalar {
    char32_t scalar;
    std::size_t length;
    bool well_formed;
};

inline constexpr char32_t replacement_character = U'\uFFFD';

// Decodes the sequence that starts at `position` (which must be below
// text.size()). Strict: overlong forms, surrogates and values above U+10FFFF
// are ill-formed.
DecodedScalar decode_utf8(std::string_view text, std::size_t position);

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with every ill-formed part replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The last scalar value of the text; absent when the text is empty or does
// not end in a well-formed sequence.
std::optional<char32_t> last_scalar(std::string_view text);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t scalar);

} // namespace mirtel::support
