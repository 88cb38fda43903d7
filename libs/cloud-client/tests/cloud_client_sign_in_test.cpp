/*
 * Runs CloudClient::sign_in from end to end against a fake sign-in service and a fake browser. The
 * client opens the authorize URL through the browser, the redirect brings a code back to the
 * client, and the client trades that code for tokens. The fake service remembers what the
 * authorize request showed it and checks the token request against that. The tests then look at
 * the returned email, the account file and the recorded requests, both for a sign-in that works
 * and for ones that must leave an earlier account alone.
 */
#include "mirtel/cloud_client/cloud_client.h"

#include "stored_account.h"

#include "cloud_test_support.h"
#include "fake_cloud_service.h"

#include <gtest/gtest.h>

#include <mutex>

namespace mirtel::cloud_client {
namespace {

using configuration::Language;
using fake_service::FakeBrowser;
using fake_service::FakeBrowserAction;
using fake_service::FakeCloudService;
using fake_service::RecordedRequest;
using fake_service::ScriptedAnswer;
using test_support::contents_of;
using test_support::parameter_value;
using test_support::sha256_base64url;

// The sign-in service as the browser and the client meet it: its authorize
// page sends the browser straight back with a code; its token endpoint gives
// `tokens` for that code only when the verifier matches the challenge the
// authorize page was shown.
class FakeSignInService {
public:
    // The returned function keeps a pointer to this object, so the object must outlive the server
    // that calls it. Every path but the authorize page goes to token(), which checks the path
    // itself and answers 400 to a wrong one.
    FakeCloudService::Responder responder() {
        return [this](RecordedRequest const& request) {
            return request.path() == "/auth/oauth2/authorize" ? authorize(request) : token(request);
        };
    }

    // Sets the whole body of a successful token answer, sent as it stands, so a test can also pass
    // one with fields left out.
    void answer_tokens_with(std::string body) {
        std::lock_guard const lock(mutex_);
        tokens_ = std::move(body);
    }

private:
    ScriptedAnswer authorize(RecordedRequest const& request) {
        std::lock_guard const lock(mutex_);
        // Kept for token(), which has only the later request to go by and must compare it with
        // this one.
        challenge_ = parameter_value(request.query(), "code_challenge");
        redirect_uri_ = parameter_value(request.query(), "redirect_uri");
        bool const expected_form = parameter_value(request.query(), "client_id") == CLIENT_ID &&
                                   parameter_value(request.query(), "code_challenge_method") == "S256";
        // A malformed authorize request is still redirected, but with a code that token() refuses,
        // so the mistake shows up as a failed sign-in and not as a browser left without an answer.
        std::string const code = expected_form ? "code-1" : "wrong-form";
        // The state goes back as it was received, because the callback counts as a code only when
        // it has both a code and a state.
        return {302,
                {{"Location", redirect_uri_ + "?code=" + code + "&state=" + parameter_value(request.query(), "state")}},
                ""};
    }

    ScriptedAnswer token(RecordedRequest const& request) {
        std::lock_guard const lock(mutex_);
        std::string_view const form = request.body;
        // The challenge was the base64url SHA-256 of a verifier that only now arrives. Hashing the
        // verifier again and comparing ties this request to the one that opened the authorize
        // page; the redirect URI must match that page's as well.
        bool const proven =
            request.path() == "/auth/oauth2/token" && parameter_value(form, "grant_type") == "authorization_code" &&
            parameter_value(form, "client_id") == CLIENT_ID && parameter_value(form, "code") == "code-1" &&
            parameter_value(form, "redirect_uri") == redirect_uri_ &&
            sha256_base64url(parameter_value(form, "code_verifier")) == challenge_;
        if (!proven)
            return {400, {}, R"({"error": "invalid_grant"})"};
        return {200, {}, tokens_};
    }

    std::mutex mutex_;
    std::string challenge_;
    std::string redirect_uri_;
    std::string tokens_;
};

// A missing value leaves its field out altogether, and values are inserted without JSON escaping.
// With no ID token and "refresh-1" the body is {"access_token": "access-signed-in", "expires_in":
// 3600, "refresh_token": "refresh-1"}.
std::string tokens_body(std::optional<std::string> id_token, std::optional<std::string> refresh_token) {
    std::string body = R"({"access_token": "access-signed-in", "expires_in": 3600)";
    if (id_token)
        body += R"(, "id_token": ")" + *id_token + "\"";
    if (refresh_token)
        body += R"(, "refresh_token": ")" + *refresh_token + "\"";
    return body + "}";
}

class CloudClientSignInTest : public ::testing::Test {
protected:
    CloudClientSignInTest() {
        fake_service::keep_proxies_off_loopback();
        service.set_responder(sign_in_service.responder());
    }

    void SetUp() override {
        // The sign-in needs one of a fixed set of local ports for its callback. A skip in SetUp
        // also skips the test body, so a busy machine gives a skipped test and not a false
        // failure.
        if (!test_support::wait_for_free_sign_in_ports())
            GTEST_SKIP() << "another socket on this machine has held a sign-in port for over a minute";
    }

    std::shared_ptr<CloudClient> make_client(FakeBrowser const& browser) {
        CloudClientSettings settings;
        settings.browser_sign_in.opener = browser.opener();
        // This is real time, since no clock is replaced here: it bounds how long a sign-in whose
        // callback never comes can hold up the test.
        settings.browser_sign_in.wait_limit = std::chrono::seconds(60);
        return CloudClient::make({service.base_url() + "/api", service.base_url() + "/auth"}, home.account_file(),
                                 settings);
    }

    test_support::TemporaryHome home;
    FakeSignInService sign_in_service;
    FakeCloudService service; // stops serving before the sign-in service goes
    // The email claim is where the client gets the account's address from, so the tests expect
    // this same address back.
    std::string const id_token = test_support::id_token_with_claims(R"({"email": "ada@example.com", "sub": "7"})");
};

TEST_F(CloudClientSignInTest, SignInStoresTheAccountAndKeepsTheAccessToken) {
    sign_in_service.answer_tokens_with(tokens_body(id_token, "refresh-1"));
    FakeBrowser const browser(FakeBrowserAction::Follow);
    auto const client = make_client(browser);

    CloudResult<std::string> const email = client->sign_in(Language::Italian);

    ASSERT_TRUE(email.has_value()) << display_text(email.error());
    EXPECT_EQ(*email, "ada@example.com");
    // Comparing with to_text() pins the whole file, so nothing else from the sign-in, such as the
    // access token, may end up in it.
    EXPECT_EQ(contents_of(home.account_file()), StoredAccount("ada@example.com", "refresh-1").to_text());
    EXPECT_EQ(test_support::mode_of(home.account_file()), 0600u);
    EXPECT_EQ(client->signed_in_email().value(), std::optional<std::string>("ada@example.com"));
    EXPECT_EQ(parameter_value(browser.opened_url().value_or(""), "lang"), "it");

    // The access token of the sign-in serves the next call without a refresh.
    service.set_responder([](RecordedRequest const&) { return ScriptedAnswer{200, {}, R"({"email": "a@b"})"}; });
    ASSERT_TRUE(client->account());
    auto const requests = service.requests();
    // One authorize, one token exchange and one account call; a fourth request would mean the
    // client refreshed a token it had just been given.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path(), "/auth/oauth2/authorize");
    EXPECT_EQ(requests[1].path(), "/auth/oauth2/token");
    EXPECT_EQ(requests[2].path(), "/api/v1/account");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer access-signed-in");
}

TEST_F(CloudClientSignInTest, AFailedSignInKeepsTheEarlierAccount) {
    StoredAccount const earlier{"earlier@example.com", "refresh-0"};
    // Every case below compares the file with this account, so the test stops here if it could not
    // be written.
    ASSERT_TRUE(earlier.save(home.account_file()));
    struct Case {
        std::string tokens;
        std::string expected;
    };
    // Each row takes away or spoils one thing the client needs: the ID token, the email in it, the
    // refresh token, then the access token. The sign-in must fail before it writes anything.
    Case const cases[] = {
        {tokens_body(std::nullopt, "refresh-1"), "the sign-in gave no ID token"},
        {tokens_body("not-a-token", "refresh-1"), "the sign-in's ID token has no email"},
        {tokens_body(id_token, std::nullopt), "the sign-in gave no refresh token"},
        {"{}", "the sign-in service's answer: missing field `access_token` at line 1 column 2"},
    };
    for (Case const& c : cases) {
        sign_in_service.answer_tokens_with(c.tokens);
        FakeBrowser const browser(FakeBrowserAction::Follow);
        CloudResult<std::string> const email = make_client(browser)->sign_in(Language::English);
        ASSERT_FALSE(email.has_value()) << c.tokens;
        EXPECT_EQ(display_text(email.error()), c.expected);
        EXPECT_EQ(contents_of(home.account_file()), earlier.to_text());
    }

    // Here the opener itself fails, so the sign-in ends before any code or token exists. The error
    // starts with the first word of the opener's command.
    FakeBrowser const failing(FakeBrowserAction::Fail);
    CloudResult<std::string> const not_opened = make_client(failing)->sign_in(Language::English);
    ASSERT_FALSE(not_opened.has_value());
    EXPECT_EQ(display_text(not_opened.error()), failing.opener()[0] + " cannot open the browser: exit status: 3");
    EXPECT_EQ(contents_of(home.account_file()), earlier.to_text());
}

} // namespace
} // namespace mirtel::cloud_client
