/*
 * Tests the HTTP client against real loopback servers in the same process, so that the request a
 * service receives is checked as well as the answer the client returns. A test usually scripts the
 * answers first, makes its calls, then reads back the recorded requests. The scripted service
 * closes after each request; where reuse of a connection matters, the keep-alive server takes its
 * place. An HTTP error status counts as an answer, while a refused, dropped, oversized or late
 * exchange must come back as a failure with a text.
 */
#include "mirtel/cloud_client/http_client.h"

#include "cloud_test_support.h"
#include "fake_cloud_service.h"
#include "keep_alive_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace mirtel::cloud_client {
namespace {

using fake_service::FakeCloudService;
using fake_service::KeepAliveServer;
using fake_service::RecordedRequest;
using fake_service::ScriptedAnswer;

// GoogleTest builds a new fixture for each test, so queued answers and recorded requests do not
// carry over from one test to the next.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { fake_service::keep_proxies_off_loopback(); }

    std::string url(std::string_view path) const { return service.base_url() + std::string(path); }

    FakeCloudService service;
};

TEST_F(HttpClientTest, GetSendsTheBearerTokenAndNoBody) {
    service.add_answer({200, {{"Content-Type", "application/json"}}, R"({"email":"a@example.com"})"});
    HttpClient const client;

    support::Result<HttpAnswer> const answer = client.get(url("/v1/account"), "token-1");

    // ASSERT leaves the test here on failure; the lines below read the answer's value, which a
    // failed result does not hold.
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, R"({"email":"a@example.com"})");
    auto const requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    RecordedRequest const& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/account");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    // These fields must be absent rather than empty: header() gives nullopt only when no such
    // field arrived.
    EXPECT_EQ(request.header("Content-Type"), std::nullopt);
    EXPECT_EQ(request.header("Content-Length"), std::nullopt);
    EXPECT_EQ(request.header("Expect"), std::nullopt);
    EXPECT_EQ(request.header("User-Agent"), std::nullopt);
    EXPECT_EQ(request.body, "");
}

TEST_F(HttpClientTest, PostJsonSendsTheBodyWithItsTypeAndLengthAndNoExpect) {
    // Above 1 MiB libcurl would otherwise ask for "100 Continue" first.
    std::string const small_body = "{\n  \"language\": \"it\"\n}";
    // 2 * 1024 * 1024 characters and 20 around them make 2,097,172 bytes, about twice the 1 MiB
    // mark.
    std::string const large_body = "{\"pcm16_base64\": \"" + std::string(2 * 1024 * 1024, 'A') + "\"}";
    for (std::string const& body : {small_body, large_body}) {
        // A service of its own for each body keeps the count of requests at one and requests[0]
        // the one just sent.
        FakeCloudService fresh;
        fresh.add_answer({200, {}, "{}"});
        HttpClient const client;

        support::Result<HttpAnswer> const answer = client.post_json(fresh.base_url() + "/v1/speech", "tok", body);

        ASSERT_TRUE(answer.has_value()) << answer.error();
        auto const requests = fresh.requests();
        ASSERT_EQ(requests.size(), 1u);
        RecordedRequest const& request = requests[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/speech");
        EXPECT_EQ(request.header("Authorization"), "Bearer tok");
        EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
        EXPECT_EQ(request.header("Expect"), std::nullopt);
        // Compared outside EXPECT_EQ, which would print both bodies, megabytes of them, when they
        // differ.
        EXPECT_TRUE(request.body == body);
    }
}

TEST_F(HttpClientTest, PostFormEncodesTheFieldsInOrderWithoutAuthorization) {
    service.add_answer({200, {}, "{}"});
    HttpClient const client;
    FormField const fields[] = {
        {"grant_type", "authorization_code"},
        {"client_id", "abc123"},
        {"code", "a b+c&d=é"},
        {"redirect_uri", "http://localhost:47831/callback"},
        {"code_verifier", "x-_~."},
    };

    support::Result<HttpAnswer> const answer = client.post_form(url("/oauth2/token"), fields);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    auto const requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    RecordedRequest const& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/oauth2/token");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Expect"), std::nullopt);
    // Everything but unreserved characters is escaped: the blank becomes %20, the plus sign %2B
    // because form decoders read a bare one as a blank, and é the two escapes of its UTF-8 bytes,
    // C3 and A9. The verifier holds only unreserved characters and stays as it is.
    EXPECT_EQ(request.body, "grant_type=authorization_code&client_id=abc123&code=a%20b%2Bc%26d%3D%C3%A9"
                            "&redirect_uri=http%3A%2F%2Flocalhost%3A47831%2Fcallback&code_verifier=x-_~.");
}

TEST_F(HttpClientTest, ErrorStatusesAreAnswersWithTheirBody) {
    service.add_answer({401, {}, R"({"error":"unauthorized"})"});
    service.add_answer({502, {}, "<html>bad gateway</html>"});
    HttpClient const client;

    support::Result<HttpAnswer> const unauthorized = client.get(url("/v1/account"), "t");
    support::Result<HttpAnswer> const bad_gateway = client.post_json(url("/v1/guidance"), "t", "{}");

    ASSERT_TRUE(unauthorized.has_value()) << unauthorized.error();
    EXPECT_EQ(unauthorized->status, 401);
    EXPECT_EQ(unauthorized->body, R"({"error":"unauthorized"})");
    ASSERT_TRUE(bad_gateway.has_value()) << bad_gateway.error();
    EXPECT_EQ(bad_gateway->status, 502);
    EXPECT_EQ(bad_gateway->body, "<html>bad gateway</html>");
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
    // The Location has no host, so the client must resolve it against the URL it asked. One call
    // uses up both queued answers.
    service.add_answer({307, {{"Location", "/v1/elsewhere"}}, ""});
    service.add_answer({200, {}, "moved"});
    HttpClient const client;

    support::Result<HttpAnswer> const answer = client.get(url("/v1/account"), "t");

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->body, "moved");
    auto const requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/v1/elsewhere");
}

// The client must not follow a redirect to another port or scheme, since a 307 or 308 would carry
// the form and its token along. It must return the redirect itself as the answer, with its status
// and body, not as an error.
TEST_F(HttpClientTest, RedirectsStayWithinTheOriginAndAreFew) {
    FakeCloudService elsewhere;
    struct Case {
        std::string_view name;
        int status;
        std::string location;
    };
    Case const cases[] = {
        {"another port", 307, elsewhere.base_url() + "/oauth2/token"},
        {"another port, permanently", 308, elsewhere.base_url() + "/oauth2/token"},
        {"another port, found", 302, elsewhere.base_url() + "/oauth2/token"},
        {"another scheme", 307, ""}, // https at the same host and port
    };
    HttpClient const client;
    FormField const fields[] = {{"refresh_token", "secret"}};
    for (Case const& c : cases) {
        FakeCloudService first;
        std::string const https_here = "https" + first.base_url().substr(4) + "/oauth2/token";
        // The https case gets its location here because the port is not known until `first`
        // exists.
        first.add_answer({c.status, {{"Location", c.location.empty() ? https_here : c.location}}, "moved"});

        support::Result<HttpAnswer> const answer = client.post_form(first.base_url() + "/oauth2/token", fields);

        ASSERT_TRUE(answer.has_value()) << c.name << ": " << answer.error();
        EXPECT_EQ(answer->status, c.status) << c.name;
        EXPECT_EQ(answer->body, "moved") << c.name;
        EXPECT_EQ(first.requests().size(), 1u) << c.name;
    }
    // Checked on the receiving side too: no case may have reached the other service, whatever the
    // client returned.
    EXPECT_EQ(elsewhere.requests().size(), 0u);

    // A redirect to itself is followed a handful of times, then handed back.
    service.set_responder([](RecordedRequest const& request) {
        return ScriptedAnswer{307, {{"Location", std::string(request.target)}}, "again"};
    });
    support::Result<HttpAnswer> const loop = client.post_form(url("/oauth2/token"), fields);
    ASSERT_TRUE(loop.has_value()) << loop.error();
    EXPECT_EQ(loop->status, 307);
    auto const requests = service.requests();
    // The first request plus one for each redirect followed. The redirect past the limit is not
    // followed but returned, hence the 307 above.
    ASSERT_EQ(requests.size(), 1u + HttpClient::most_redirects);
    for (RecordedRequest const& request : requests)
        EXPECT_EQ(request.body, "refresh_token=secret");
}

TEST_F(HttpClientTest, ARedirectWithinTheOriginKeepsOrDropsTheBodyByItsStatus) {
    struct Case {
        int status;
        std::string_view method_after;
        std::string_view body_after;
    };
    // 307 and 308 repeat the POST with its body; 303, and by common practice 302, turn it into a
    // GET without one.
    Case const cases[] = {{307, "POST", "{}"}, {308, "POST", "{}"}, {303, "GET", ""}, {302, "GET", ""}};
    HttpClient const client;
    for (Case const& c : cases) {
        FakeCloudService fresh;
        fresh.add_answer({c.status, {{"Location", "/v1/moved"}}, ""});
        fresh.add_answer({200, {}, "here"});

        support::Result<HttpAnswer> const answer = client.post_json(fresh.base_url() + "/v1/guidance", "tok", "{}");

        ASSERT_TRUE(answer.has_value()) << c.status << ": " << answer.error();
        EXPECT_EQ(answer->body, "here") << c.status;
        auto const requests = fresh.requests();
        ASSERT_EQ(requests.size(), 2u) << c.status;
        EXPECT_EQ(requests[1].target, "/v1/moved") << c.status;
        EXPECT_EQ(requests[1].method, c.method_after) << c.status;
        EXPECT_EQ(requests[1].body, c.body_after) << c.status;
        EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok") << c.status;
    }
}

// A service that closes a kept-alive connection without answering must not
// get the request a second time on a new connection: it may have acted on it.
TEST_F(HttpClientTest, ARequestReachesTheServerOnceWhenAKeptConnectionClosesUnanswered) {
    using Exchange = std::function<support::Result<HttpAnswer>(HttpClient const&, std::string const&)>;
    FormField const fields[] = {{"grant_type", "refresh_token"}};
    struct Case {
        std::string_view name;
        Exchange exchange;
    };
    // A GET is tested like the POSTs: being idempotent, it is the one a client would most readily
    // resend.
    Case const cases[] = {
        {"get", [](HttpClient const& client, std::string const& to) { return client.get(to, "t"); }},
        {"json", [](HttpClient const& client, std::string const& to) { return client.post_json(to, "t", "{}"); }},
        {"form", [&](HttpClient const& client, std::string const& to) { return client.post_form(to, fields); }},
    };
    for (Case const& c : cases) {
        // The order of steps exposes a resend: it would take the third step, so the second call
        // would succeed with "again" and the last would be closed, being past the script.
        KeepAliveServer server({{200, "first"}, {0, "", true}, {200, "again"}});
        // One client makes all three calls, because the second must find the connection the first
        // left open.
        HttpClient const client;

        support::Result<HttpAnswer> const first = client.get(server.base_url() + "/v1/account", "t");
        support::Result<HttpAnswer> const second = c.exchange(client, server.base_url() + "/v1/guidance");
        support::Result<HttpAnswer> const after = client.get(server.base_url() + "/v1/account", "t");

        ASSERT_TRUE(first.has_value()) << c.name << ": " << first.error();
        EXPECT_EQ(first->body, "first") << c.name;
        ASSERT_FALSE(second.has_value()) << c.name;
        EXPECT_FALSE(second.error().empty()) << c.name;
        ASSERT_TRUE(after.has_value()) << c.name << ": " << after.error();
        EXPECT_EQ(after->body, "again") << c.name;
        auto const received = server.received();
        ASSERT_EQ(received.size(), 3u) << c.name;
        EXPECT_TRUE(received[1].request_line.starts_with(c.name == "get" ? "GET /v1/guidance" : "POST /v1/guidance"))
            << c.name;
        // The connection of the first exchange was used again for the second.
        EXPECT_EQ(received[1].connection, received[0].connection) << c.name;
    }
}

TEST_F(HttpClientTest, NoAnswerIsAFailureWithADescription) {
    std::string const closed_port_url = test_support::closed_port_url() + "/v1/account";
    ScriptedAnswer hang_up;
    hang_up.close_without_answer = true;
    // Only the second call can use this answer: the first goes to a port where nothing listens.
    service.add_answer(hang_up);
    HttpClient const client;

    support::Result<HttpAnswer> const refused = client.get(closed_port_url, "t");
    support::Result<HttpAnswer> const hung_up = client.get(url("/v1/account"), "t");

    ASSERT_FALSE(refused.has_value());
    // Leaves out the first letter so that both "Connect" and "connect" match.
    EXPECT_NE(refused.error().find("onnect"), std::string::npos) << refused.error();
    ASSERT_FALSE(hung_up.has_value());
    EXPECT_FALSE(hung_up.error().empty());
}

TEST_F(HttpClientTest, AnswersAboveTheSizeLimitAreRefused) {
    // One body exactly at the limit and one a single byte above it show that the limit itself is
    // still allowed.
    service.add_answer({200, {}, std::string(1000, 'x')});
    service.add_answer({200, {}, std::string(1001, 'x')});
    HttpClient const client(HttpClientLimits{std::chrono::seconds(30), 1000});

    support::Result<HttpAnswer> const at_limit = client.get(url("/a"), "t");
    support::Result<HttpAnswer> const above_limit = client.get(url("/b"), "t");

    ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
    EXPECT_EQ(at_limit->body.size(), 1000u);
    ASSERT_FALSE(above_limit.has_value());
    EXPECT_EQ(above_limit.error(), "the answer is larger than 1000 bytes");
}

TEST_F(HttpClientTest, AnExchangeEndsAtItsTimeLimit) {
    ScriptedAnswer slow{200, {}, "late"};
    // Far longer than the client's 200 ms, so the time limit has to end the call. The test does
    // not wait it out: destroying the service cuts the pause short.
    slow.delay = std::chrono::seconds(30);
    service.add_answer(slow);
    HttpClient const client(HttpClientLimits{std::chrono::milliseconds(200)});

    support::Result<HttpAnswer> const answer = client.get(url("/v1/account"), "t");

    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error().find("timed out"), std::string::npos) << answer.error();
}

TEST_F(HttpClientTest, ServesSeveralThreadsAtOnce) {
    // Threads arrive in no fixed order, so a queue could not match answers to calls. Echoing the
    // path lets each thread see whether it got the answer to its own request.
    service.set_responder([](RecordedRequest const& request) {
        return ScriptedAnswer{200, {}, std::string(request.path())};
    });
    HttpClient const client;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counts need no lock; they are read after the
    // joins.
    std::vector<int> correct_answers(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                std::string const path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                support::Result<HttpAnswer> const answer = client.get(url(path), "t");
                if (answer && answer->body == path)
                    ++correct_answers[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(correct_answers, std::vector<int>(4, 5));
    EXPECT_EQ(service.requests().size(), 20u);
}

TEST(ReasonPhrase, GivesTheStandardPhraseOrUnknown) {
    EXPECT_EQ(reason_phrase(400), "Bad Request");
    EXPECT_EQ(reason_phrase(200), "OK");
    EXPECT_EQ(reason_phrase(418), "I'm a teapot");
    EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
    // 299 lies in a known class but has no phrase of its own, while 600 and 0 lie outside the
    // classes; all three get the same text.
    EXPECT_EQ(reason_phrase(299), "<unknown status code>");
    EXPECT_EQ(reason_phrase(600), "<unknown status code>");
    EXPECT_EQ(reason_phrase(0), "<unknown status code>");
}

} // namespace
} // namespace mirtel::cloud_client
