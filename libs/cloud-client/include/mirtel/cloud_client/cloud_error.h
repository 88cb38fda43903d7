#pragma once

#include "mirtel/support/result.h"

#include <string>
#include <utility>
#include <variant>

namespace mirtel::cloud_client {

namespace cloud_error {
// No usable account: no account file, a refresh token the sign-in service
// no longer accepts, or an access token the cloud API refused.
struct NoAccount {
    bool operator==(NoAccount const&) const = default;
};
struct UnsupportedLanguage {
    bool operator==(UnsupportedLanguage const&) const = default;
};
struct NotFound {
    bool operator==(NotFound const&) const = default;
};
// A finished English sentence from whoever found the failure.
struct Other {
    std::string text;

    bool operator==(Other const&) const = default;
};
} // namespace cloud_error

// The one failure of the cloud client, its sign-in and its stored account.
// Callers tell NoAccount apart by its alternative, never by its text, and
// show or print every other failure through display_text.
using CloudError =
    std::variant<cloud_error::NoAccount, cloud_error::UnsupportedLanguage, cloud_error::NotFound, cloud_error::Other>;

// What the user reads, in English whatever the session's language.
std::string display_text(CloudError const& error);

// The result of an operation of the cloud client, its sign-in or its stored
// account.
template <class T>
using CloudResult = support::Expected<T, CloudError>;

// The failure as an Other with `text`, for a result of any value.
inline std::unexpected<CloudError> other_error(std::string text) {
    return std::unexpected<CloudError>(cloud_error::Other{std::move(text)});
}

} // namespace mirtel::cloud_client
