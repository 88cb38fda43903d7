#pragma once

#include "mirtel/cloud_client/browser_sign_in.h"
#include "mirtel/cloud_client/cloud_error.h"
#include "mirtel/cloud_client/http_client.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace mirtel::cloud_client {

// What the sign-in service's token endpoint answers with a status from 200 to
// 299. The tokens are secrets: they never go into a message.
struct TokenAnswer {
    std::string access_token;
    std::optional<std::string> id_token;      // absent or null: none
    std::optional<std::string> refresh_token; // absent or null: none
    std::uint64_t expires_in = 0;             // seconds the access token lasts

    bool operator==(TokenAnswer const&) const = default;
};

// The token endpoint's error answer.
struct TokenError {
    std::string error; // the OAuth error code, such as "invalid_grant"

    bool operator==(TokenError const&) const = default;
};

namespace token_request_failure {
// The service answered with an error status and a readable TokenError.
struct Refused {
    std::string error; // its code
    bool operator==(Refused const&) const = default;
};
// Anything else: a finished message.
struct Failed {
    std::string text;
    bool operator==(Failed const&) const = default;
};
} // namespace token_request_failure

// How one token request failed.
using TokenRequestFailure = std::variant<token_request_failure::Refused, token_request_failure::Failed>;

// The two requests to "{auth_base_url}/oauth2/token", as a public client (no
// secret, no Authorization header). They keep no state and take no lock.
namespace token_endpoint {

// Posts the form fields in their order; reads a TokenAnswer from a 2xx answer
// and a TokenError from any other.
support::Expected<TokenAnswer, TokenRequestFailure>
request_tokens(HttpClient const& http_client, std::string_view auth_base_url, std::span<FormField const> fields);

// Trades the code of a browser sign-in for tokens. A refusal fails with "the
// code of the sign-in was refused: {code}".
CloudResult<TokenAnswer> exchange_code(HttpClient const& http_client, std::string_view auth_base_url,
                                       std::string_view client_id, AuthorizationCode const& code);

// Renews the access token. A refresh token the service refuses as
// "invalid_grant" gives NoAccount; any other refusal "the refresh token was
// refused: {code}".
CloudResult<TokenAnswer> refresh(HttpClient const& http_client, std::string_view auth_base_url,
                                 std::string_view client_id, std::string_view refresh_token);

} // namespace token_endpoint

// The e-mail address in the payload of an ID token, read without verifying
// the signature (the token came straight from the token endpoint). Fails with
// "the sign-in's ID token has no email".
CloudResult<std::string> id_token_email(std::string_view id_token);

} // namespace mirtel::cloud_client
