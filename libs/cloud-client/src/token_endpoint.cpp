/*
 * Trades an authorization code or a refresh token for tokens at the sign-in service, and reads the
 * email out of an ID token. Both trades build their form fields and go through request_tokens,
 * which sorts failures into Refused, where the service named an OAuth error, and Failed for the
 * rest. The callers then turn those into a CloudError, and a refresh gives one refusal a meaning
 * of its own. Messages are built so that they do not repeat token text.
 */
#include "mirtel/cloud_client/token_endpoint.h"

#include "mirtel/cloud_protocol/json_reader.h"
#include "mirtel/support/base64.h"
#include "mirtel/support/text.h"

#include "secret_safe.h"

#include <algorithm>

namespace mirtel::cloud_client {

namespace {

using cloud_protocol::ObjectReader;
using token_request_failure::Failed;
using token_request_failure::Refused;

// The b64token of RFC 6750: what may follow "Bearer " in a header. Anything
// else (a line break above all) would change the request it is sent with.
bool is_bearer_token(std::string_view token) {
    // Padding may stand only at the end: "abc==" is checked as "abc" and passes, "==" becomes
    // empty and fails, and "a=b" fails because '=' is not in the set below.
    while (token.ends_with('='))
        token.remove_suffix(1);
    return !token.empty() && std::ranges::all_of(token, [](char c) {
        // Explicit ASCII ranges keep the result independent of the locale, as isalpha would not.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~+/").find(c) != std::string_view::npos;
    });
}

support::Result<TokenAnswer> read_token_answer(std::string_view text) {
    return cloud_protocol::read_object_text(text, [](ObjectReader const& object) -> support::Result<TokenAnswer> {
        auto access_token = MIRTEL_TRY(object.required_text("access_token"));
        // Checked while reading, so a TokenAnswer from here holds an access token that can go into
        // a header as it is.
        if (!is_bearer_token(access_token))
            return std::unexpected(std::string("the access token is not a valid bearer token"));
        auto id_token = MIRTEL_TRY(object.optional_text("id_token"));
        auto refresh_token = MIRTEL_TRY(object.optional_text("refresh_token"));
        auto const expires_in = MIRTEL_TRY(object.required_u64("expires_in"));
        return TokenAnswer{std::move(access_token), std::move(id_token), std::move(refresh_token), expires_in};
    });
}

support::Result<TokenError> read_token_error(std::string_view text) {
    return cloud_protocol::read_object_text(text, [](ObjectReader const& object) -> support::Result<TokenError> {
        auto error = MIRTEL_TRY(object.required_text("error"));
        return TokenError{std::move(error)};
    });
}

// A failure that is not a refusal, as a CloudError.
std::unexpected<CloudError> failed(TokenRequestFailure const& failure) {
    return other_error(std::get<Failed>(failure).text);
}

} // namespace

namespace token_endpoint {

support::Expected<TokenAnswer, TokenRequestFailure>
request_tokens(HttpClient const& http_client, std::string_view auth_base_url, std::span<FormField const> fields) {
    // The path brings its own slash, so a base URL is expected without one at its end.
    std::string const token_url = std::string(auth_base_url) + "/oauth2/token";
    support::Result<HttpAnswer> const answer = http_client.post_form(token_url, fields);
    if (!answer)
        return std::unexpected(Failed{"the sign-in service cannot be reached: " + answer.error()});
    if (!answer->is_success()) {
        support::Result<TokenError> const refusal = read_token_error(answer->body);
        // An error answer without a readable "error" text, such as a proxy's HTML page, is
        // reported by its status alone and not as a refusal.
        if (!refusal)
            return std::unexpected(Failed{"the sign-in service answered HTTP " + std::to_string(answer->status) + " " +
                                          std::string(reason_phrase(answer->status))});
        return std::unexpected(Refused{refusal->error});
    }
    support::Result<TokenAnswer> tokens = read_token_answer(answer->body);
    if (!tokens)
        return std::unexpected(Failed{"the sign-in service's answer: " + without_quoted_values(tokens.error())});
    return std::move(*tokens);
}

CloudResult<TokenAnswer> exchange_code(HttpClient const& http_client, std::string_view auth_base_url,
                                       std::string_view client_id, AuthorizationCode const& code) {
    // The service compares the redirect URI with the one in the authorize request and the verifier
    // with the challenge sent there, so both must come from the same sign-in as the code.
    FormField const fields[] = {
        {"grant_type", "authorization_code"},
        {"client_id", client_id},
        {"code", code.code},
        {"redirect_uri", code.redirect_uri},
        {"code_verifier", code.code_verifier},
    };
    auto tokens = request_tokens(http_client, auth_base_url, fields);
    if (tokens)
        return std::move(*tokens);
    if (auto const* refused = std::get_if<Refused>(&tokens.error()))
        return other_error("the code of the sign-in was refused: " +
                           support::with_control_characters_escaped(refused->error));
    // Refused has returned above, so the std::get<Failed> inside failed() cannot throw.
    return failed(tokens.error());
}

CloudResult<TokenAnswer> refresh(HttpClient const& http_client, std::string_view auth_base_url,
                                 std::string_view client_id, std::string_view refresh_token) {
    FormField const fields[] = {
        {"grant_type", "refresh_token"},
        {"client_id", client_id},
        {"refresh_token", refresh_token},
    };
    auto tokens = request_tokens(http_client, auth_base_url, fields);
    if (tokens)
        return std::move(*tokens);
    if (auto const* refused = std::get_if<Refused>(&tokens.error())) {
        // In OAuth this error says that the refresh token itself is expired, revoked or unknown.
        // It becomes NoAccount so that the caller can tell it from refusals such as
        // invalid_client, which say nothing about the token.
        if (refused->error == "invalid_grant")
            return std::unexpected(cloud_error::NoAccount{});
        return other_error("the refresh token was refused: " +
                           support::with_control_characters_escaped(refused->error));
    }
    return failed(tokens.error());
}

} // namespace token_endpoint

CloudResult<std::string> id_token_email(std::string_view id_token) {
    auto const no_email = [] { return other_error("the sign-in's ID token has no email"); };
    std::size_t const first_dot = id_token.find('.');
    if (first_dot == std::string_view::npos)
        return no_email();
    std::string_view payload = id_token.substr(first_dot + 1);
    // For "a.b.c" the payload is "b". Without a second dot, find gives npos and substr keeps the
    // whole rest.
    payload = payload.substr(0, payload.find('.'));
    while (payload.ends_with('='))
        payload.remove_suffix(1);
    support::Result<std::string> const claims = support::base64url_decode(payload);
    if (!claims)
        return no_email();
    auto email = cloud_protocol::read_object_text(
        *claims, [](ObjectReader const& object) { return object.required_text("email"); });
    if (!email)
        return no_email();
    return std::move(*email);
}

} // namespace mirtel::cloud_client
