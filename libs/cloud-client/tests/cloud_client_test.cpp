/*
 * Tests CloudClient's calls, token handling and account file against a local fake service. A call
 * loads the stored refresh token, trades it at the token endpoint for an access token, and sends
 * its record to the cloud API with that token, which later calls reuse until it nears its end. The
 * fixture splits requests by path between two replaceable functions, token_endpoint and cloud_api,
 * and gives the client a clock that moves only when a test moves it. Tests swap one of the
 * functions, make calls, and then check the result text, the recorded requests and the file on
 * disk.
 */
#include "mirtel/cloud_client/cloud_client.h"

#include "stored_account.h"

#include "cloud_test_support.h"
#include "fake_cloud_service.h"
#include "keep_alive_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>

#include <sys/stat.h>

namespace mirtel::cloud_client {
namespace {

namespace fs = std::filesystem;
using fake_service::FakeCloudService;
using fake_service::RecordedRequest;
using fake_service::ScriptedAnswer;
using test_support::contents_of;
using test_support::write_file;
using namespace std::chrono_literals;

// Puts success and failure into one string, so that tables can list both and a mismatch prints the
// actual error.
template <class T>
std::string failure_text(CloudResult<T> const& result) {
    return result ? "success" : display_text(result.error());
}

// The strings go into the JSON without escaping, so a caller can pass JSON escapes through them.
// Without a refresh token the field is absent, which tells the client to keep the one it has.
ScriptedAnswer token_answer(std::string_view access_token, std::uint64_t expires_in,
                            std::optional<std::string_view> refresh_token = std::nullopt) {
    std::string body = R"({"access_token": ")" + std::string(access_token) +
                       R"(", "token_type": "Bearer", "expires_in": )" + std::to_string(expires_in);
    if (refresh_token)
        body += R"(, "refresh_token": ")" + std::string(*refresh_token) + "\"";
    return {200, {}, body + "}"};
}

// A client of the fake service, whose token endpoint by default hands out
// "access-1", "access-2", ... lasting an hour, and whose cloud API answers
// each call's path with a record of the right kind.
class CloudClientTest : public ::testing::Test {
protected:
    using Responder = std::function<ScriptedAnswer(RecordedRequest const&)>;

    CloudClientTest() {
        fake_service::keep_proxies_off_loopback();
        // Looks up token_endpoint and cloud_api anew for each request, so a test changes the
        // service's behaviour just by assigning to them.
        service.set_responder([this](RecordedRequest const& request) {
            return request.path().starts_with("/auth/") ? token_endpoint(request) : cloud_api(request);
        });
    }

    std::shared_ptr<CloudClient> make_client(std::string api_base_url, std::string auth_base_url) {
        CloudClientSettings settings;
        // Token ages are measured on the test's clock, so an hour can pass without waiting and
        // expiry can be tested to the nanosecond.
        settings.monotonic_now = [this] { return clock.now(); };
        return CloudClient::make({std::move(api_base_url), std::move(auth_base_url)}, home.account_file(), settings);
    }

    // Writes over any account already there. The assertion returns only from this helper, so a
    // failed save marks the test as failed but does not stop its body.
    void store_account(std::string const& refresh_token = "refresh-0") {
        ASSERT_TRUE((StoredAccount{"ada@example.com", refresh_token}.save(home.account_file())));
    }

    // Keeps the order in which the service recorded the requests, so back() is the latest one
    // under the prefix.
    std::vector<RecordedRequest> requests_to(std::string_view prefix) const {
        std::vector<RecordedRequest> found;
        for (RecordedRequest const& request : service.requests()) {
            if (request.path().starts_with(prefix))
                found.push_back(request);
        }
        return found;
    }
    std::size_t token_request_count() const { return requests_to("/auth/").size(); }
    std::size_t api_request_count() const { return requests_to("/api/").size(); }

    // Static and without state, so that a test's own cloud_api can fall back on it after its
    // special case.
    static ScriptedAnswer usual_api_answer(RecordedRequest const& request) {
        if (request.path() == "/api/v1/account")
            return {200, {}, R"({"email": "ada@example.com"})"};
        if (request.path() == "/api/v1/transcriptions")
            return {200, {}, R"({"text": "open the settings", "confidence": 0.9})"};
        if (request.path() == "/api/v1/speech")
            return {200, {}, R"({"pcm16_base64": "AAA=", "sample_rate": 24000})"};
        if (request.path() == "/api/v1/guidance")
            return {200, {}, R"({"kind": "wait"})"};
        // A wrong path thus fails the call with an HTTP 404 text instead of passing unnoticed.
        return {404, {}, "no such path"};
    }

    test_support::TemporaryHome home;
    test_support::TestClock clock;
    // Counts the default answers so that each token has its own number, which lets a test tell
    // from an Authorization header which refresh the token came from.
    std::atomic<int> tokens_issued = 0;
    Responder token_endpoint = [this](RecordedRequest const&) {
        return token_answer("access-" + std::to_string(++tokens_issued), 3600);
    };
    Responder cloud_api = usual_api_answer;
    // After the responders, so that it stops serving before they go.
    FakeCloudService service;
    // Must come after the service, whose address it needs, and after the home and the clock, which
    // make_client uses.
    std::shared_ptr<CloudClient> client = make_client(service.base_url() + "/api", service.base_url() + "/auth");
    cloud_protocol::TranscriptionRequest const transcription_request{cloud_protocol::Language::Italian, 16000,
                                                                     "AAAAAA=="};
};

TEST_F(CloudClientTest, EachCallSendsItsRecordWithTheBearerTokenOfOneRefresh) {
    // The plus and slash show that the form body is percent-encoded: a bare plus in a form would
    // be read as a space.
    store_account("refresh+/0");
    cloud_protocol::SpeechRequest const speech_request{cloud_protocol::Language::English, "Click \"Save\", è"};
    cloud_protocol::GuidanceRequest const guidance_request{};

    auto const account = client->account();
    auto const transcription = client->transcription(transcription_request);
    auto const speech = client->speech(speech_request);
    auto const guidance = client->guidance(guidance_request);

    ASSERT_TRUE(account.has_value()) << failure_text(account);
    EXPECT_EQ(account->email, "ada@example.com");
    ASSERT_TRUE(transcription.has_value()) << failure_text(transcription);
    EXPECT_EQ(transcription->text, "open the settings");
    ASSERT_TRUE(speech.has_value()) << failure_text(speech);
    EXPECT_EQ(*speech, (cloud_protocol::Speech{24000, "AAA="}));
    ASSERT_TRUE(guidance.has_value()) << failure_text(guidance);
    EXPECT_TRUE(std::holds_alternative<cloud_protocol::guidance::Wait>(*guidance));

    auto const requests = service.requests();
    // One refresh and four calls: the first call fetches the token and the other three reuse it.
    ASSERT_EQ(requests.size(), 5u);
    RecordedRequest const& refresh = requests[0];
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.target, "/auth/oauth2/token");
    // The refresh token travels in the form body, and no bearer token is sent to the sign-in
    // service.
    EXPECT_EQ(refresh.header("Authorization"), std::nullopt);
    EXPECT_EQ(refresh.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(refresh.body,
              "grant_type=refresh_token&client_id=" + std::string(CLIENT_ID) + "&refresh_token=refresh%2B%2F0");

    RecordedRequest const& account_call = requests[1];
    EXPECT_EQ(account_call.method, "GET");
    EXPECT_EQ(account_call.target, "/api/v1/account");
    EXPECT_EQ(account_call.version, "HTTP/1.1");
    EXPECT_EQ(account_call.header("Authorization"), "Bearer access-1");
    // A GET has no body, so there is no type to declare.
    EXPECT_EQ(account_call.header("Content-Type"), std::nullopt);
    EXPECT_EQ(account_call.header("User-Agent"), std::nullopt);
    EXPECT_EQ(account_call.body, "");

    struct Post {
        std::string_view target;
        std::string body;
    };
    // Listed in the order the calls were made, since the loop pairs them with the recorded
    // requests by position.
    Post const posts[] = {
        {"/api/v1/transcriptions", cloud_protocol::write_record(transcription_request)},
        {"/api/v1/speech", cloud_protocol::write_record(speech_request)},
        {"/api/v1/guidance", cloud_protocol::write_record(guidance_request)},
    };
    for (std::size_t i = 0; i < std::size(posts); ++i) {
        // Skips the refresh and the account call, so posts[0] is compared with requests[2].
        RecordedRequest const& request = requests[i + 2];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, posts[i].target);
        EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
        EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
        // Both sides count bytes and not characters: the "è" in the speech text takes two in
        // UTF-8.
        EXPECT_EQ(request.header("Content-Length"), std::to_string(posts[i].body.size()));
        EXPECT_EQ(request.header("User-Agent"), std::nullopt);
        EXPECT_EQ(request.body, posts[i].body);
    }
    // The loop compares with write_record's own output, so it would miss a change in that format.
    // This pins the speech record's exact text: two-space indents, escaped quotes and an unescaped
    // "è".
    EXPECT_EQ(requests[3].body, "{\n  \"language\": \"en\",\n  \"text\": \"Click \\\"Save\\\", è\"\n}");
}

TEST_F(CloudClientTest, ATokenIsUsedOnlyWhileMoreThanSixtySecondsOfItRemain) {
    store_account();
    ASSERT_TRUE(client->account());
    EXPECT_EQ(token_request_count(), 1u);

    // The token was issued for 3600 s, so this leaves 60 s and 1 ns, the last moment at which it
    // may still be used.
    clock.advance(3600s - 60s - 1ns);
    ASSERT_TRUE(client->account());
    EXPECT_EQ(token_request_count(), 1u);

    clock.advance(1ns); // exactly 60 s left
    ASSERT_TRUE(client->account());
    // The limit is strict: at exactly 60 s left the client already fetches a new token.
    EXPECT_EQ(token_request_count(), 2u);
    EXPECT_EQ(requests_to("/api/").back().header("Authorization"), "Bearer access-2");

    // A token that lasts 60 s or less is never reused.
    token_endpoint = [](RecordedRequest const&) { return token_answer("short", 60); };
    // Uses up "access-2", so that the next call has to ask the new endpoint.
    clock.advance(3600s);
    ASSERT_TRUE(client->account());
    ASSERT_TRUE(client->account());
    // Two refreshes from before and one for each of the last two calls, as a 60 s token is already
    // at the limit when it arrives.
    EXPECT_EQ(token_request_count(), 4u);
}

// The largest 64-bit count of seconds does not fit a clock that counts nanoseconds in 64 bits,
// which spans about 292 years. Adding it unbounded could wrap into the past and make the token
// look expired at once.
TEST_F(CloudClientTest, ALifeTooLongForTheClockIsBounded) {
    store_account();
    token_endpoint = [](RecordedRequest const&) {
        return token_answer("forever", std::numeric_limits<std::uint64_t>::max());
    };
    ASSERT_TRUE(client->account());
    // A bounded life must still be a long one: after five years the first token is still in use.
    clock.advance(std::chrono::years(5));
    ASSERT_TRUE(client->account());
    EXPECT_EQ(token_request_count(), 1u);
}

TEST_F(CloudClientTest, ARefusedTokenIsRenewedAndTheCallSentOnceMore) {
    store_account();
    std::atomic<int> calls = 0;
    cloud_api = [&](RecordedRequest const& request) -> ScriptedAnswer {
        // Only the first call is refused, so a second attempt succeeds if the client makes one.
        if (++calls == 1)
            return {401, {}, R"({"error": "unauthorized"})"};
        return usual_api_answer(request);
    };

    auto const transcription = client->transcription(transcription_request);

    ASSERT_TRUE(transcription.has_value()) << failure_text(transcription);
    auto const api_requests = requests_to("/api/");
    ASSERT_EQ(api_requests.size(), 2u);
    EXPECT_EQ(api_requests[0].header("Authorization"), "Bearer access-1");
    // The clock has not moved, so it was the 401 and not the token's age that made the client drop
    // "access-1".
    EXPECT_EQ(api_requests[1].header("Authorization"), "Bearer access-2");
    // The retry must repeat the whole record, not send an empty or half-used body.
    EXPECT_EQ(api_requests[1].body, api_requests[0].body);
}

// A 401 to a fresh token will not be cured by another one, so the client stops after one renewal.
// The order is token, call, token, call.
TEST_F(CloudClientTest, UnauthorizedTwiceIsNoAccountAfterExactlyTwoCalls) {
    store_account();
    cloud_api = [](RecordedRequest const&) { return ScriptedAnswer{401, {}, R"({"error": "unauthorized"})"}; };

    auto const transcription = client->transcription(transcription_request);

    ASSERT_FALSE(transcription.has_value());
    EXPECT_EQ(transcription.error(), CloudError(cloud_error::NoAccount{}));
    std::vector<std::string> paths;
    for (RecordedRequest const& request : service.requests())
        paths.emplace_back(request.path());
    EXPECT_EQ(paths, (std::vector<std::string>{"/auth/oauth2/token", "/api/v1/transcriptions", "/auth/oauth2/token",
                                               "/api/v1/transcriptions"}));
    // The account file stays: only the sign-in service can say it is gone.
    EXPECT_TRUE(fs::exists(home.account_file()));
}

TEST_F(CloudClientTest, ErrorAnswersBecomeTheirTexts) {
    store_account();
    std::string const not_as_expected = "the server's answer is not as expected: ";
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // A known error code in the body decides the text whatever the status: 500 with "not_found"
    // gives "not found". An unknown or upper-case code, a body that is not JSON, or text after the
    // JSON falls back to the status number. A 200 is read only as the expected record, where an
    // unknown field such as "plan" is ignored but a missing one is an error; {"error":
    // "not_found"} is 22 characters long, hence column 22.
    Case const cases[] = {
        {400, R"({"error": "invalid_request"})", "the server found the request invalid"},
        {500, R"({"error": "not_found"})", "not found"},
        {403, R"({"error": "unsupported_language", "detail": "x"})", "the service does not serve this language here"},
        {502, R"({"error": "provider_failed"})", "a service behind the server failed"},
        {200, R"({"error": "not_found"})", not_as_expected + "missing field `email` at line 1 column 22"},
        {404, "<html>Not Found</html>", "the server answered HTTP 404"},
        {400, R"({"error": "NOT_FOUND"})", "the server answered HTTP 400"},
        {418, R"({"message": "teapot"})", "the server answered HTTP 418"},
        {503, "", "the server answered HTTP 503"},
        {500, R"({"error": "not_found"} trailing)", "the server answered HTTP 500"},
        {200, "",
         not_as_expected + "syntax error while parsing value - unexpected end of input; expected '[', '{', "
                           "or a literal at line 1 column 0"},
        {200, R"({"email": "a"} x)",
         not_as_expected + "syntax error while parsing value - invalid literal; last read: "
                           "'\"a\"} x'; expected end of input at line 1 column 16"},
        {200, R"({"email": "a", "plan": "pro"})", "success"},
    };
    for (Case const& c : cases) {
        cloud_api = [&c](RecordedRequest const&) { return ScriptedAnswer{c.status, {}, c.body}; };
        // The first row fetches a token and the rest reuse it, since the clock stands still and no
        // row answers 401.
        EXPECT_EQ(failure_text(client->account()), c.expected) << c.status << " " << c.body;
    }
    // Not one of them was retried.
    EXPECT_EQ(api_request_count(), std::size(cases));
}

TEST_F(CloudClientTest, WithoutAnAccountFileNothingIsSent) {
    EXPECT_EQ(failure_text(client->account()), "no account is signed in");
    EXPECT_EQ(failure_text(client->transcription(transcription_request)), "no account is signed in");
    EXPECT_EQ(failure_text(client->speech({})), "no account is signed in");
    EXPECT_EQ(failure_text(client->guidance({})), "no account is signed in");
    // Having no account is a successful answer with nothing in it, not an error, unlike in the
    // calls above.
    EXPECT_EQ(client->signed_in_email().value(), std::optional<std::string>());
    // Signing out with nothing stored succeeds, so it can be repeated without harm.
    EXPECT_TRUE(client->sign_out());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(CloudClientTest, OnlyARefreshTokenRefusedAsInvalidGrantDeletesTheAccount) {
    struct Case {
        ScriptedAnswer answer;
        std::string expected;
        bool account_kept;
    };
    // Only "invalid_grant" says that the refresh token itself is dead. The other answers may come
    // from a wrong setup or a passing fault, and deleting the account for them would force a
    // needless sign-in.
    Case const cases[] = {
        {{400, {}, R"({"error": "invalid_grant", "error_description": "revoked"})"}, "no account is signed in", false},
        {{400, {}, R"({"error": "invalid_client"})"}, "the refresh token was refused: invalid_client", true},
        {{400, {}, "<html></html>"}, "the sign-in service answered HTTP 400 Bad Request", true},
        {{200, {}, "{}"}, "the sign-in service's answer: missing field `access_token` at line 1 column 2", true},
    };
    for (Case const& c : cases) {
        // Stored again for each row, because the first row ends with the file deleted.
        store_account();
        token_endpoint = [&c](RecordedRequest const&) { return c.answer; };
        EXPECT_EQ(failure_text(client->account()), c.expected) << c.answer.body;
        EXPECT_EQ(fs::exists(home.account_file()), c.account_kept) << c.answer.body;
        EXPECT_EQ(client->signed_in_email().value(),
                  c.account_kept ? std::optional<std::string>("ada@example.com") : std::nullopt);
    }
    // No row yields an access token, so no call gets as far as the API, and each row starts with a
    // refresh of its own.
    EXPECT_EQ(api_request_count(), 0u);
}

TEST_F(CloudClientTest, ARefusedTokenThatAnotherProcessReplacedIsTriedOnceNotDeleted) {
    store_account("refresh-0");
    // Another Mirtel process refreshes first and stores the next token, so
    // the service refuses the one this client loaded.
    token_endpoint = [this](RecordedRequest const& request) -> ScriptedAnswer {
        // Plays both the service and the other process: it replaces the file before refusing, so
        // the client finds "refresh-1" on disk when it looks again. The second refresh sends that
        // token and gets "refresh-2", which must end up in the file.
        if (test_support::parameter_value(request.body, "refresh_token") == "refresh-0") {
            store_account("refresh-1");
            return {400, {}, R"({"error": "invalid_grant"})"};
        }
        return token_answer("access-after", 3600, "refresh-2");
    };

    ASSERT_TRUE(client->account());
    EXPECT_EQ(token_request_count(), 2u);
    EXPECT_EQ(contents_of(home.account_file()), StoredAccount("ada@example.com", "refresh-2").to_text());
    EXPECT_EQ(requests_to("/api/").back().header("Authorization"), "Bearer access-after");

    // When every token is refused while others keep replacing it, the client
    // gives up after two refreshes and leaves the newest one alone.
    clock.advance(1h);
    // The file holds "refresh-2" by now, so the first refusal stores "refresh-3" and the second
    // "refresh-4".
    std::atomic<int> replaced = 2;
    token_endpoint = [&](RecordedRequest const&) -> ScriptedAnswer {
        store_account("refresh-" + std::to_string(++replaced));
        return {400, {}, R"({"error": "invalid_grant"})"};
    };
    EXPECT_EQ(failure_text(client->account()), "no account is signed in");
    // Two refreshes from the first half and two here. Without that limit the client would go on
    // for as long as others kept replacing the token.
    EXPECT_EQ(token_request_count(), 4u);
    // The token last refused was "refresh-3", so the newer "refresh-4" has not been tried and must
    // not be deleted.
    EXPECT_EQ(contents_of(home.account_file()), StoredAccount("ada@example.com", "refresh-4").to_text());
}

TEST_F(CloudClientTest, TheFileIsRewrittenOnlyForANewRefreshToken) {
    // The spacing, the field order and the extra "x" differ from what the client writes, so any
    // rewrite would show, even one with the same account in it.
    std::string const hand_written = "{\"refresh_token\":\"refresh-0\", \"email\":\"ada@example.com\", \"x\":1}\n";
    write_file(home.account_file(), hand_written);

    ASSERT_TRUE(client->account());
    EXPECT_EQ(contents_of(home.account_file()), hand_written);

    token_endpoint = [](RecordedRequest const&) { return token_answer("access-2", 3600, "refresh-1"); };
    clock.advance(1h);
    ASSERT_TRUE(client->account());
    // A new refresh token must be saved, and the file then takes the client's own form, without
    // the extra field.
    EXPECT_EQ(contents_of(home.account_file()), StoredAccount("ada@example.com", "refresh-1").to_text());
    // The rewritten file holds a secret, so only its owner may read or write it.
    EXPECT_EQ(test_support::mode_of(home.account_file()), 0600u);
}

TEST_F(CloudClientTest, ThreadsNeedingATokenAtOnceShareOneRefresh) {
    store_account();
    // Gets the first token before the threads start, so that they meet an expired token and not an
    // empty client.
    ASSERT_TRUE(client->account());
    clock.advance(1h); // the token has expired
    token_endpoint = [this](RecordedRequest const&) {
        ScriptedAnswer answer = token_answer("access-" + std::to_string(++tokens_issued), 3600);
        answer.delay = 300ms; // both threads ask while this refresh runs
        return answer;
    };

    // Sized in advance so that each thread writes to its own element and no lock is needed. The
    // results are read only after both threads have been joined.
    std::vector<std::string> failures(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 2; ++i)
        threads.emplace_back([&, i] { failures[i] = failure_text(client->account()); });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failures, (std::vector<std::string>{"success", "success"}));
    // One refresh before the threads and one for both of them. Separate refreshes would make
    // three, and the second could send a refresh token that the first had already used up.
    EXPECT_EQ(token_request_count(), 2u);
    auto const api_requests = requests_to("/api/");
    ASSERT_EQ(api_requests.size(), 3u);
    EXPECT_EQ(api_requests[1].header("Authorization"), "Bearer access-2");
    EXPECT_EQ(api_requests[2].header("Authorization"), "Bearer access-2");
}

TEST_F(CloudClientTest, ServersThatCannotBeReachedGiveTheirTexts) {
    store_account();
    std::string const closed = test_support::closed_port_url();

    // The sign-in service has to work here, since the client needs a token before it tries the
    // API. In the next line it is the refresh that fails, which gives the other text.
    std::string const api_failure = failure_text(make_client(closed, service.base_url() + "/auth")->account());
    std::string const auth_failure = failure_text(make_client(service.base_url() + "/api", closed)->account());

    EXPECT_TRUE(api_failure.starts_with("Mirtel's server cannot be reached: ")) << api_failure;
    EXPECT_TRUE(auth_failure.starts_with("the sign-in service cannot be reached: ")) << auth_failure;
    // An unreachable sign-in service says nothing about the refresh token, so the account is kept.
    EXPECT_TRUE(fs::exists(home.account_file()));
}

// The cloud API closes a kept-alive connection without answering: the call
// fails as unreachable, having reached the service once, and is sent again
// only as the one retry after a refused token.
TEST_F(CloudClientTest, ACallReachesTheServiceOncePerAttempt) {
    store_account();
    using Step = fake_service::KeepAliveServer::Step;
    // One step is used for each request: the account call takes the first, the first guidance call
    // the second, and the second guidance call the last two, because its 401 leads to a refresh
    // and one more attempt.
    fake_service::KeepAliveServer api({
        Step{200, R"({"email": "ada@example.com"})"},
        Step{0, "", true},
        Step{401, R"({"error": "unauthorized"})"},
        Step{0, "", true},
    });
    auto const api_client = make_client(api.base_url(), service.base_url() + "/auth");
    cloud_protocol::GuidanceRequest const request{};

    ASSERT_TRUE(api_client->account());
    std::string const unanswered = failure_text(api_client->guidance(request));
    std::string const unanswered_retry = failure_text(api_client->guidance(request));

    EXPECT_EQ(unanswered, "Mirtel's server cannot be reached: Empty reply from server");
    EXPECT_EQ(unanswered_retry, "Mirtel's server cannot be reached: Empty reply from server");
    auto const received = api.received();
    // One account call, one unanswered guidance call, and two attempts of the second one. A hidden
    // resend after a closed connection would add to this and shift the later steps.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].request_line, "GET /v1/account HTTP/1.1");
    for (std::size_t i = 1; i < received.size(); ++i) {
        EXPECT_EQ(received[i].request_line, "POST /v1/guidance HTTP/1.1") << i;
        EXPECT_EQ(received[i].body, cloud_protocol::write_record(request)) << i;
    }
    // Shows that the first guidance call went over the reused connection, the case in which an
    // HTTP library may resend a request by itself.
    EXPECT_EQ(received[1].connection, received[0].connection);
    // One refresh for the first call and one after the 401; the closed connections cause none.
    EXPECT_EQ(token_request_count(), 2u);
}

TEST_F(CloudClientTest, AnAccessTokenThatWouldChangeTheRequestIsNeverSent) {
    store_account();
    // The doubled backslashes put JSON escapes into the answer, so the parsed token holds a real
    // CR and LF. In an Authorization header these would end the line and start a header of the
    // token's choosing.
    token_endpoint = [](RecordedRequest const&) { return token_answer("a\\r\\nX-Injected: 1", 3600); };

    EXPECT_EQ(failure_text(client->account()),
              "the sign-in service's answer: the access token is not a valid bearer token");
    EXPECT_EQ(api_request_count(), 0u);
}

TEST_F(CloudClientTest, SignOutForgetsTheTokenAndTheAccount) {
    store_account();
    ASSERT_TRUE(client->account());
    EXPECT_EQ(client->signed_in_email().value(), std::optional<std::string>("ada@example.com"));
    // A name close to the account file's own: sign-out must not sweep up files in the folder that
    // merely look related.
    fs::path const users_copy = home.account_file().parent_path() / ".account.json.Backup";
    write_file(users_copy, "the user's own");

    ASSERT_TRUE(client->sign_out());

    EXPECT_FALSE(fs::exists(home.account_file()));
    EXPECT_EQ(contents_of(users_copy), "the user's own");
    EXPECT_EQ(client->signed_in_email().value(), std::optional<std::string>());
    EXPECT_EQ(failure_text(client->account()), "no account is signed in");
    // The refresh and the account call from before the sign-out. The call after it sends nothing,
    // so the cached access token is gone too, although it had not expired.
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(CloudClientTest, SignOutThroughASymbolicLinkRemovesTheTokenItPointsTo) {
    fs::path const real = home.path() / "dotfiles" / "mirtel-account.json";
    fs::create_directories(real.parent_path());
    fs::create_directories(home.account_file().parent_path());
    // The link is made before its target exists, so the save below has to follow it and create the
    // real file, not replace the link.
    fs::create_symlink(real, home.account_file());
    store_account("refresh-through-link");
    // Without this the check after the sign-out could pass just because the token had never
    // reached the target.
    ASSERT_NE(contents_of(real).find("refresh-through-link"), std::string::npos);

    ASSERT_TRUE(client->sign_out());

    // Removing only the link would leave the refresh token on disk, so the target itself is
    // checked. symlink_status looks at that name without following a link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(real)));
    EXPECT_EQ(client->signed_in_email().value(), std::optional<std::string>());
}

TEST_F(CloudClientTest, AFifoInPlaceOfTheAccountFileFailsTheCallInsteadOfWaiting) {
    fs::create_directories(home.account_file().parent_path());
    // Opening a FIFO to read normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(home.account_file().c_str(), 0600), 0);

    std::string const refused = home.account_file().string() + ": Not a regular file";
    // The file's own error is passed on, not turned into "no account is signed in", which would
    // hide the cause.
    EXPECT_EQ(failure_text(client->account()), refused);
    EXPECT_EQ(failure_text(client->signed_in_email()), refused);
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace mirtel::cloud_client
