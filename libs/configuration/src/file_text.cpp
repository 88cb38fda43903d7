/*
 * Trims a text and reports a blank one as nothing; the result is a view, not a copy.
 */
#include "file_text.h"

#include "mirtel/support/text.h"

namespace mirtel::configuration {

std::optional<std::string_view> non_empty(std::string_view text) {
    std::string_view const trimmed = support::trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace mirtel::configuration
