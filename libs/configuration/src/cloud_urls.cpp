/*
 * Turns two environment variables into checked base URLs: read looks both up, of_environment
 * passes each with its default to base_url, and the API value is checked first, so its message
 * wins when both are bad.
 */
#include "mirtel/configuration/cloud_urls.h"

#include "mirtel/support/text.h"
#include "mirtel/support/utf8.h"

#include <cstdlib>

namespace mirtel::configuration {

namespace {

std::optional<std::string_view> environment_value(std::string_view name) {
    // The name is copied because getenv needs a terminated string. The view returned below points
    // into the environment itself, so it holds only until that variable is changed.
    char const* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !support::is_valid_utf8(value))
        return std::nullopt;
    return std::string_view(value);
}

} // namespace

support::Result<std::string> base_url(std::string_view variable_name, std::optional<std::string_view> value,
                                      std::string_view default_url) {
    bool const value_given = value && !support::trim_white_space(*value).empty();
    std::string_view url = support::trim_white_space(value_given ? *value : default_url);
    while (url.ends_with('/'))
        url.remove_suffix(1);
    if (url.starts_with("https://") || url.starts_with("http://"))
        return std::string(url);
    return std::unexpected(std::string(variable_name) + " must be an http or https URL, not " + support::quoted(url));
}

support::Result<CloudUrls> CloudUrls::of_environment(std::optional<std::string_view> api_value,
                                                     std::optional<std::string_view> auth_value) {
    std::string api = MIRTEL_TRY(base_url(api_base_url_variable, api_value, default_api_base_url));
    std::string auth = MIRTEL_TRY(base_url(auth_base_url_variable, auth_value, default_auth_base_url));
    return CloudUrls{.api = std::move(api), .auth = std::move(auth)};
}

support::Result<CloudUrls> CloudUrls::read() {
    std::optional<std::string_view> const api_value = environment_value(api_base_url_variable);
    std::optional<std::string_view> const auth_value = environment_value(auth_base_url_variable);
    return of_environment(api_value, auth_value);
}

} // namespace mirtel::configuration
