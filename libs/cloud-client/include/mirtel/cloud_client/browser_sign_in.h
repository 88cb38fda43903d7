#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/support/result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::cloud_client {

// What a finished browser sign-in hands to the code exchange.
struct AuthorizationCode {
    std::string code;          // percent-decoded, as the callback carried it
    std::string redirect_uri;  // as sent in the authorize URL
    std::string code_verifier; // the PKCE verifier of this sign-in
};

// The ports of the callback listener, tried in this order.
inline constexpr std::uint16_t sign_in_ports[] = {47831, 47832, 47833};

struct BrowserSignInSettings {
    // The command that opens a URL in the user's browser, found on PATH; the
    // URL is appended as its last argument.
    std::vector<std::string> opener = {"xdg-open"};
    // How long the sign-in waits for the browser to come back.
    std::chrono::milliseconds wait_limit = std::chrono::seconds(600);
    // The whole time one connection to the listener may take to send its
    // request; never more than the sign-in has left.
    std::chrono::milliseconds connection_limit = std::chrono::seconds(5);
};

// "http://localhost:{port}/callback".
std::string redirect_uri(std::uint16_t port);

// The sign-in service's authorize page for one sign-in (code flow, PKCE S256,
// scopes openid, email and profile), with the page language for Italian and
// English.
std::string authorize_url(std::string_view auth_base_url, std::string_view client_id, std::string_view redirect,
                          std::string_view state, std::string_view code_challenge, configuration::Language language);

// Signs the user in through the browser: listens on 127.0.0.1 and ::1 at the
// first sign-in port free on both, opens the authorize URL with the opener
// (without waiting for it to end: xdg-open may stay until the browser exits),
// and waits for the browser to come back to the callback with this sign-in's
// state. Requests that are not that callback are answered with an error page
// and the wait goes on; connections are served together, so one that sends
// slowly holds no other back. Blocks the calling thread for up to the wait
// limit; keeps no shared state. Failures are finished English sentences.
support::Result<AuthorizationCode> sign_in_with_browser(std::string_view auth_base_url, std::string_view client_id,
                                                        configuration::Language language,
                                                        BrowserSignInSettings const& settings = {});

} // namespace mirtel::cloud_client
