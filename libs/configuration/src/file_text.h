#pragma once

#include <optional>
#include <string_view>

namespace mirtel::configuration {

// The text without Unicode White_Space at both ends, or nothing when nothing
// is left.
std::optional<std::string_view> non_empty(std::string_view text);

} // namespace mirtel::configuration
