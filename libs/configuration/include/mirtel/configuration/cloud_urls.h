#pragma once

#include "mirtel/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirtel::configuration {

// The service's own hosts, used when the environment names none.
inline constexpr std::string_view default_api_base_url = "https://api.mirtel.app";
inline constexpr std::string_view default_auth_base_url = "https://auth.mirtel.app";

inline constexpr std::string_view api_base_url_variable = "MIRTEL_API_BASE_URL";
inline constexpr std::string_view auth_base_url_variable = "MIRTEL_AUTH_BASE_URL";

// The base URLs of the cloud API and of the sign-in service: no white space
// around them, no trailing "/", beginning with "https://" or "http://".
struct CloudUrls {
    std::string api;
    std::string auth;

    // From MIRTEL_API_BASE_URL and MIRTEL_AUTH_BASE_URL in the process
    // environment; an unset or non-UTF-8 variable counts as no value.
    static support::Result<CloudUrls> read();

    // From the two variables' values already read. Fails with the message of
    // the first refused value.
    static support::Result<CloudUrls> of_environment(std::optional<std::string_view> api_value,
                                                     std::optional<std::string_view> auth_value);

    bool operator==(CloudUrls const&) const = default;
};

// One base URL: the value, or the default when the value is absent or blank,
// trimmed and without trailing slashes. `variable_name` only names the
// variable in the message of a value that is not an http or https URL.
support::Result<std::string> base_url(std::string_view variable_name, std::optional<std::string_view> value,
                                      std::string_view default_url);

} // namespace mirtel::configuration
