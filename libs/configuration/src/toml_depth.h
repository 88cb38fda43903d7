#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::configuration {

// toml++ builds a table per key part and recurses per level, so a document
// whose nesting runs into the thousands overflows the stack. No sensible
// config.toml comes anywhere near these limits.
inline constexpr int toml_key_part_limit = 16;
inline constexpr int toml_bracket_nesting_limit = 16;

// Where a document first goes deeper than the limits, and why.
struct TooDeep {
    std::uint32_t line;   // from 1
    std::uint32_t column; // from 1, in characters
    std::string reason;
};

// Looks through the text as TOML (strings and comments skipped) for a dotted
// key of more than toml_key_part_limit parts, in a table header or before a
// value, and for arrays and inline tables nested more than
// toml_bracket_nesting_limit deep. It does not check anything else: text it
// lets through may still fail to parse.
std::optional<TooDeep> too_deep_place(std::string_view document);

} // namespace mirtel::configuration
