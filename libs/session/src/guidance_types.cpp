/*
 * Trims the text before testing it, so input of nothing but white space gives no Request either.
 */
#include "mirtel/session/guidance_types.h"

#include "mirtel/support/text.h"

namespace mirtel::session {

std::optional<Request> Request::parse(std::string_view text) {
    std::string_view const trimmed = support::trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return Request{std::string(trimmed)};
}

} // namespace mirtel::session
