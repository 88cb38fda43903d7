/*
 * Signs a user in through the browser with the OAuth authorization code flow and PKCE. A listener
 * on a local port comes first, because its port is part of the authorize URL that the opener
 * process then gets. A loop alternates between looking at the opener and answering connections. It
 * ends with a callback carrying this sign-in's state, a failed opener, a listener error or the
 * deadline. A success bundles the code with the redirect and verifier that the token exchange must
 * repeat.
 */
#include "mirtel/cloud_client/browser_sign_in.h"

#include "mirtel/support/text.h"
#include "mirtel/support/utf8.h"

#include "browser_opener.h"
#include "callback_request.h"
#include "loopback_listener.h"
#include "percent_encoding.h"
#include "pkce.h"
#include "sign_in_page.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <variant>

namespace mirtel::cloud_client {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait for a connection, so the opener's end is looked at about ten times a second
// while nobody connects.
constexpr auto pause_between_looks = std::chrono::milliseconds(100);

// What this sign-in waits for.
struct Expected {
    // The references borrow from locals of sign_in_with_browser and from the page texts, so this
    // object must not outlive that call.
    std::string const& state;
    std::string const& redirect;
    std::string const& verifier;
    SignInPageText const& texts;
    configuration::Language language;
};

// Answers one connection. The sign-in ends only with a callback that carries
// this sign-in's state: anything else, a code or an error for another state
// included, may come from any local program, so it gets an error page and the
// wait goes on.
std::optional<support::Result<AuthorizationCode>> serve(CallbackConnection& connection, Expected const& expected) {
    CallbackRequest const request = callback_request::parse(support::to_valid_utf8(connection.request()));
    std::string const failure_page = expected.texts.page(expected.language, false);
    return std::visit(
        [&](auto const& callback) -> std::optional<support::Result<AuthorizationCode>> {
            using Kind = std::decay_t<decltype(callback)>;
            if constexpr (std::is_same_v<Kind, callback_request::NotCallback>) {
                connection.respond("404 Not Found", "");
                return std::nullopt;
            } else if constexpr (std::is_same_v<Kind, callback_request::Error>) {
                // The state is optional here, and an absent one compares unequal, so an error
                // without a state does not end the sign-in either.
                if (callback.state != expected.state) {
                    connection.respond("400 Bad Request", failure_page);
                    return std::nullopt;
                }
                // The error text comes out of the requested URL, hence the escaping of control
                // characters before it goes into a message.
                connection.respond("200 OK", failure_page);
                return std::unexpected("the sign-in was refused: " +
                                       support::with_control_characters_escaped(callback.error));
            } else {
                if (callback.state != expected.state) {
                    connection.respond("400 Bad Request", failure_page);
                    return std::nullopt;
                }
                connection.respond("200 OK", expected.texts.page(expected.language, true));
                // The token endpoint checks the code against the same redirect and the verifier
                // behind the challenge, so all three travel together.
                return AuthorizationCode{callback.code, expected.redirect, expected.verifier};
            }
        },
        request);
}

} // namespace

std::string redirect_uri(std::uint16_t port) {
    return "http://localhost:" + std::to_string(port) + "/callback";
}

std::string authorize_url(std::string_view auth_base_url, std::string_view client_id, std::string_view redirect,
                          std::string_view state, std::string_view code_challenge, configuration::Language language) {
    static constexpr configuration::LanguageTable<std::string_view> language_suffixes{{"&lang=it", "&lang=en", ""}};
    std::string url(auth_base_url);
    url += "/oauth2/authorize?response_type=code&client_id=";
    // Values are encoded because a stray '&' in one would begin a new parameter. The base URL goes
    // in as it stands, so it must not end in a slash.
    url += percent_encode(client_id);
    url += "&redirect_uri=";
    url += percent_encode(redirect);
    // The scope is already percent-encoded, "%20" being the blank between names. "openid" asks for
    // the ID token from which the e-mail address is later read.
    url += "&scope=openid%20email%20profile&state=";
    url += percent_encode(state);
    url += "&code_challenge=";
    url += percent_encode(code_challenge);
    url += "&code_challenge_method=S256";
    url += language_suffixes[language];
    return url;
}

support::Result<AuthorizationCode> sign_in_with_browser(std::string_view auth_base_url, std::string_view client_id,
                                                        configuration::Language language,
                                                        BrowserSignInSettings const& settings) {
    // Bound before the browser starts, so that even an immediate callback finds an open port.
    std::optional<CallbackListener> listener = CallbackListener::bind_first(sign_in_ports);
    if (!listener)
        return std::unexpected("every sign-in port is taken");
    std::string const redirect = redirect_uri(listener->port());
    Pkce const pkce = MIRTEL_TRY(Pkce::make());
    std::string const state = MIRTEL_TRY(random_text(16));
    std::string const url = authorize_url(auth_base_url, client_id, redirect, state, pkce.code_challenge(), language);

    BrowserOpener opener = MIRTEL_TRY(BrowserOpener::start(settings.opener, url));

    Expected const expected{state, redirect, pkce.verifier, sign_in_page_texts[language], language};
    auto const deadline = Clock::now() + settings.wait_limit;
    while (true) {
        // Only an unsuccessful end stops the sign-in: an opener that hands the URL to a running
        // browser and exits normally leaves the wait going.
        if (std::optional<std::string> failure = opener.failure())
            return std::unexpected(std::move(*failure));
        // With 40 ms left before the deadline, this look lasts 40 ms rather than 100.
        auto const until = std::min(Clock::now() + pause_between_looks, deadline);
        // A connection's time never reaches past the sign-in's own end.
        auto request = listener->next_request(until, settings.connection_limit, deadline);
        if (!request)
            return std::unexpected("the sign-in listener: " + request.error());
        if (*request) {
            if (auto outcome = serve(**request, expected))
                return std::move(*outcome);
            continue;
        }
        // Reached only when a look brought no connection, so a callback accepted in the last look
        // is still answered.
        if (Clock::now() >= deadline)
            return std::unexpected("the sign-in was not finished in time");
    }
}

} // namespace mirtel::cloud_client
