/*
 * Tests the two requests to the OAuth token endpoint, the exchange of a sign-in code and the
 * refresh, and the reading of the email from an ID token. A local fake service is given its
 * answers first, then the real HTTP client posts to it, and the test checks both the parsed result
 * and the request that the fake recorded. Failures are compared as the text a user would see,
 * because that text must neither reveal a token nor let the service's words pass for output of the
 * program. The ID token tests need no server.
 */
#include "mirtel/cloud_client/token_endpoint.h"

#include "cloud_test_support.h"
#include "fake_cloud_service.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirtel::cloud_client {
namespace {

using fake_service::FakeCloudService;
using fake_service::RecordedRequest;
using fake_service::ScriptedAnswer;

// Gives "tokens" on success and not the token values, so an unexpected success still mismatches
// the expected error text.
std::string failure_text(CloudResult<TokenAnswer> const& result) {
    return result ? "tokens" : display_text(result.error());
}

class TokenEndpointTest : public ::testing::Test {
protected:
    // GoogleTest calls this after the members are built, so http_client already exists here, but
    // the test body has not yet sent its request.
    void SetUp() override { fake_service::keep_proxies_off_loopback(); }

    // The one request the fake received.
    RecordedRequest only_request() const {
        // A fatal assertion cannot be used in a function that returns a value. The count is
        // therefore checked without stopping, and an empty record is returned instead of indexing
        // an empty list.
        auto const requests = service.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests[0];
    }

    // Must stay above auth_base_url, whose initialiser asks the running service for its address.
    FakeCloudService service;
    // The extra path segment shows that the endpoint is appended to the base URL and does not
    // replace its path: requests arrive at /auth/oauth2/token.
    std::string const auth_base_url = service.base_url() + "/auth";
    HttpClient const http_client;
    // The space and slash in the code, and the colons and slashes in the URI, make a form field
    // that was left unencoded visible in the recorded body.
    AuthorizationCode const code{"the code/1", "http://localhost:47832/callback", "verifier-_1"};
};

TEST_F(TokenEndpointTest, TheCodeExchangePostsItsFormWithoutAuthorization) {
    service.add_answer({200, {}, R"({"access_token": "a", "id_token": "i", "refresh_token": "r", "expires_in": 3600,
                                    "token_type": "Bearer"})"});

    CloudResult<TokenAnswer> const answer = token_endpoint::exchange_code(http_client, auth_base_url, "client1", code);

    ASSERT_TRUE(answer.has_value()) << failure_text(answer);
    // The token_type field of the answer has no place in the result and does no harm.
    EXPECT_EQ(*answer, (TokenAnswer{"a", "i", "r", 3600}));
    RecordedRequest const request = only_request();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/auth/oauth2/token");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    // The space is sent as %20, not as the + that form encoding also allows. The comparison fixes
    // the order of the fields too.
    EXPECT_EQ(request.body, "grant_type=authorization_code&client_id=client1&code=the%20code%2F1"
                            "&redirect_uri=http%3A%2F%2Flocalhost%3A47832%2Fcallback&code_verifier=verifier-_1");
}

TEST_F(TokenEndpointTest, AcceptsEveryCharacterOfTheBearerTokenSyntax) {
    // Equals signs are valid only at the end, as here; "a=b" is refused in the table of failures
    // below. The answer also leaves out the ID and refresh tokens, which are optional.
    std::string const token = "AZaz09-._~+/==";
    service.add_answer({200, {}, R"({"access_token": ")" + token + R"(", "expires_in": 60})"});

    CloudResult<TokenAnswer> const answer = token_endpoint::refresh(http_client, auth_base_url, "client1", "r");

    ASSERT_TRUE(answer.has_value()) << failure_text(answer);
    EXPECT_EQ(answer->access_token, token);
}

TEST_F(TokenEndpointTest, TheRefreshPostsItsFormAndMayGetNoNewTokens) {
    // The lifetime is the largest unsigned 64-bit value, which a reader going through a signed
    // integer or a double would not preserve. A null ID token counts the same as an absent one.
    service.add_answer({200, {}, R"({"expires_in": 18446744073709551615, "id_token": null, "access_token": "a"})"});

    CloudResult<TokenAnswer> const answer = token_endpoint::refresh(http_client, auth_base_url, "client1", "r+t/1");

    ASSERT_TRUE(answer.has_value()) << failure_text(answer);
    EXPECT_EQ(*answer, (TokenAnswer{"a", std::nullopt, std::nullopt, std::numeric_limits<std::uint64_t>::max()}));
    RecordedRequest const request = only_request();
    EXPECT_EQ(request.target, "/auth/oauth2/token");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    // A raw + in a form body would be read as a space, so the one inside the refresh token has to
    // go out as %2B.
    EXPECT_EQ(request.body, "grant_type=refresh_token&client_id=client1&refresh_token=r%2Bt%2F1");
}

TEST_F(TokenEndpointTest, AnswersThatGiveNoTokensBecomeTheirTexts) {
    // The two expected texts differ only where the service sent a usable error code. Other
    // answers, such as a bare HTTP status or a malformed success, read the same for both calls.
    struct Case {
        int status;
        std::string body;
        std::string refresh_text;
        std::string exchange_text;
    };
    std::string const reader = "the sign-in service's answer: ";
    // A refused refresh with invalid_grant means that no account is signed in, while any other
    // code is shown as a refusal. An error that is not a string, like the 1 sent with status 599,
    // is ignored in favour of the status. In a 200 answer the columns mark the end of the
    // offending value: 31415926 starts at column 18 and ends at 25.
    Case const cases[] = {
        {400, R"({"error": "invalid_grant", "error_description": "expired"})", "no account is signed in",
         "the code of the sign-in was refused: invalid_grant"},
        {401, R"({"error": "invalid_client"})", "the refresh token was refused: invalid_client",
         "the code of the sign-in was refused: invalid_client"},
        // The service's words can neither start a line nor reorder one.
        {400, R"({"error": "x\nmirtel: forged \u202e"})", "the refresh token was refused: x\\nmirtel: forged \\u{202e}",
         "the code of the sign-in was refused: x\\nmirtel: forged \\u{202e}"},
        {400, "<html>Bad</html>", "the sign-in service answered HTTP 400 Bad Request",
         "the sign-in service answered HTTP 400 Bad Request"},
        {503, "", "the sign-in service answered HTTP 503 Service Unavailable",
         "the sign-in service answered HTTP 503 Service Unavailable"},
        {599, R"({"error": 1})", "the sign-in service answered HTTP 599 <unknown status code>",
         "the sign-in service answered HTTP 599 <unknown status code>"},
        {200, R"({"expires_in": 1})", reader + "missing field `access_token` at line 1 column 17",
         reader + "missing field `access_token` at line 1 column 17"},
        // No value of the answer is quoted: whatever the key, it may be a token.
        {200, R"({"access_token": "a", "expires_in": "secret-60"})",
         reader + "invalid type: string, expected an unsigned 64-bit integer at line 1 column 47",
         reader + "invalid type: string, expected an unsigned 64-bit integer at line 1 column 47"},
        {200, R"({"access_token": "a", "expires_in": -1})",
         reader + "invalid value: integer, expected an unsigned 64-bit integer at line 1 column 38",
         reader + "invalid value: integer, expected an unsigned 64-bit integer at line 1 column 38"},
        {200, R"({"access_token": "a", "expires_in": 1.5})",
         reader + "invalid type: floating point, expected an unsigned 64-bit integer at line 1 column 39",
         reader + "invalid type: floating point, expected an unsigned 64-bit integer at line 1 column 39"},
        {200, R"({"access_token": "a", "expires_in": 1e999})", reader + "number overflow at line 1 column 41",
         reader + "number overflow at line 1 column 41"},
        {200, R"({"access_token": 31415926, "expires_in": 1})",
         reader + "invalid type: integer, expected a string at line 1 column 25",
         reader + "invalid type: integer, expected a string at line 1 column 25"},
        {200, R"({"access_token": "a", "refresh_token": true, "expires_in": 1})",
         reader + "invalid type: boolean, expected a string at line 1 column 43",
         reader + "invalid type: boolean, expected a string at line 1 column 43"},
        // A token that does not fit after "Bearer " in a header.
        {200, "{\"access_token\": \"a\\r\\nX-Injected: 1\", \"expires_in\": 60}",
         reader + "the access token is not a valid bearer token",
         reader + "the access token is not a valid bearer token"},
        {200, R"({"access_token": "a b", "expires_in": 60})", reader + "the access token is not a valid bearer token",
         reader + "the access token is not a valid bearer token"},
        {200, R"({"access_token": "a=b", "expires_in": 60})", reader + "the access token is not a valid bearer token",
         reader + "the access token is not a valid bearer token"},
        {200, R"({"access_token": "é", "expires_in": 60})", reader + "the access token is not a valid bearer token",
         reader + "the access token is not a valid bearer token"},
        {200, R"({"access_token": "", "expires_in": 60})", reader + "the access token is not a valid bearer token",
         reader + "the access token is not a valid bearer token"},
        // A cut answer: the reader's own quote of it would show the token.
        {200, R"({"expires_in": 60, "access_token": "secret-access)",
         reader + "syntax error while parsing value - invalid string: missing closing quote at line 1 column 49",
         reader + "syntax error while parsing value - invalid string: missing closing quote at line 1 column 49"},
    };
    for (Case const& c : cases) {
        // Queued twice because the case makes two requests, first the refresh and then the
        // exchange, and each uses up one answer.
        service.add_answer({c.status, {}, c.body});
        service.add_answer({c.status, {}, c.body});
        EXPECT_EQ(failure_text(token_endpoint::refresh(http_client, auth_base_url, "client1", "r")), c.refresh_text)
            << c.body;
        EXPECT_EQ(failure_text(token_endpoint::exchange_code(http_client, auth_base_url, "client1", code)),
                  c.exchange_text)
            << c.body;
    }
}

TEST_F(TokenEndpointTest, ARedirectToAnotherServerIsAnAnswerAndTakesNoTokenThere) {
    FakeCloudService elsewhere;
    // Status 307 tells a client to repeat the same POST with its body, so following it would hand
    // the refresh token to the other server.
    service.add_answer({307, {{"Location", elsewhere.base_url() + "/oauth2/token"}}, ""});

    std::string const text = failure_text(token_endpoint::refresh(http_client, auth_base_url, "client1", "r"));

    EXPECT_EQ(text, "the sign-in service answered HTTP 307 Temporary Redirect");
    // The text above would not prove this alone: the second server must not have been contacted at
    // all.
    EXPECT_EQ(elsewhere.requests().size(), 0u);
}

TEST_F(TokenEndpointTest, NoAnswerGivesTheUnreachableText) {
    std::string const closed = test_support::closed_port_url();
    std::string const text = failure_text(token_endpoint::refresh(http_client, closed, "client1", "r"));
    EXPECT_TRUE(text.starts_with("the sign-in service cannot be reached: ")) << text;
    // The reason after the prefix comes from the network layer and may vary, so the test asks only
    // that there is one.
    EXPECT_GT(text.size(), std::string_view("the sign-in service cannot be reached: ").size());
}

TEST(IdTokenEmail, ReadsTheEmailClaimOfThePayloadOnly) {
    using test_support::id_token_with_claims;
    // Used as a bare payload by several cases, with a second claim to show that other claims are
    // passed over.
    std::string const payload = support::base64url_encode(R"({"email":"ada@example.com","sub":"1"})");
    std::string const no_email = "the sign-in's ID token has no email";
    struct Case {
        std::string_view name;
        std::string token;
        std::string expected;
    };
    // Only the second piece is decoded, so a broken header or signature does not matter, but at
    // least one dot is needed. The payload {"email":"b@c"} has 15 bytes and encodes to 20
    // characters. Padding after it is accepted although it needs none, while one more character
    // makes 21, and a last group of one character holds too few bits for a byte.
    Case const cases[] = {
        {"three pieces", id_token_with_claims(R"({"sub":"1","email":"ada@example.com"})"), "ada@example.com"},
        {"no signature", "header." + payload, "ada@example.com"},
        {"header not looked at", "%%%." + payload + ".%%%", "ada@example.com"},
        {"padded payload", "h." + support::base64url_encode(R"({"email":"b@c"})") + "==.s", "b@c"},
        {"no dot", payload, no_email},
        {"empty payload", "h..s", no_email},
        // "eyJlbWFpbCI6Ij8+PyJ9" in the standard alphabet.
        {"standard alphabet", "h." + support::base64_encode(R"({"email":"?>?"})") + ".s", no_email},
        {"padding inside", "h.eyJ=lbWFpbCI6ImFAYiJ9.s", no_email},
        {"4n+1 characters", "h." + support::base64url_encode(R"({"email":"b@c"})") + "A.s", no_email},
        {"not JSON", "h." + support::base64url_encode("email") + ".s", no_email},
        {"no email claim", id_token_with_claims(R"({"sub":"1"})"), no_email},
        {"email a number", id_token_with_claims(R"({"email":1})"), no_email},
        {"email twice", id_token_with_claims(R"({"email":"a","email":"b"})"), no_email},
    };
    for (Case const& c : cases) {
        CloudResult<std::string> const email = id_token_email(c.token);
        // Success and failure are folded into one string, so a single expected column serves both
        // kinds of case. Each kind of failure gives the same text, without saying what was wrong
        // with the token.
        EXPECT_EQ(email ? *email : display_text(email.error()), c.expected) << c.name;
    }
}

} // namespace
} // namespace mirtel::cloud_client
