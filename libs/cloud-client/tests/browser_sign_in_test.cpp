/*
 * Runs sign_in_with_browser against real loopback sockets. Some tests let FakeBrowser follow the
 * opened URL through a fake authorize page; others use RunningSignIn, which runs the sign-in on a
 * second thread with a browser that only records the URL, and then play the browser themselves
 * through BrowserConnection. These need the state and port taken from the recorded URL, since a
 * callback counts only with the right state. The sign-in ports are fixed numbers shared by the
 * whole machine, so the fixture waits for them to be free before a test starts.
 */
#include "mirtel/cloud_client/browser_sign_in.h"

#include "mirtel/support/text.h"

#include "cloud_test_support.h"
#include "fake_cloud_service.h"
#include "loopback.h"
#include "percent_encoding.h"
#include "sign_in_page.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>

namespace mirtel::cloud_client {
namespace {

using configuration::Language;
using fake_service::FakeBrowser;
using fake_service::FakeBrowserAction;
using fake_service::FakeCloudService;
using fake_service::RecordedRequest;
using fake_service::ScriptedAnswer;
using namespace std::chrono_literals;
using test_support::sha256_base64url;

// The decoded value of the first `name` parameter of a URL or query.
std::string query_parameter(std::string_view url, std::string_view name) {
    // Takes a bare query as well as a URL: without a '?' find gives npos, and npos + 1 wraps to 0,
    // so the whole text is kept.
    return test_support::parameter_value(url.substr(url.find('?') + 1), name);
}

// The sign-in service's authorize page as a test needs it: it sends the
// browser straight back to the redirect URI with `code` and the state.
void answer_authorize_with_code(FakeCloudService& service, std::string code) {
    // query_parameter has decoded the state, so it is encoded again here, as is the code.
    // Otherwise a '+' or '&' in either would change meaning on the way back.
    service.set_responder([code = std::move(code)](RecordedRequest const& request) {
        std::string const location = query_parameter(request.query(), "redirect_uri") +
                                     "?code=" + percent_encode(code) +
                                     "&state=" + percent_encode(query_parameter(request.query(), "state"));
        return ScriptedAnswer{302, {{"Location", location}}, ""};
    });
}

// A TCP socket bound and listening on the loopback of `family` at `port`, as
// another program holding a sign-in port would be.
class PortHolder {
public:
    // Address reuse lets the bind succeed while closed connections of an earlier test still linger
    // on the port. A failed bind leaves the holder empty, which tests check through held() before
    // they rely on it.
    explicit PortHolder(std::uint16_t port, int family = AF_INET)
        : socket_(support::test_fixtures::bound_loopback_socket(
              port, {.family = family, .reuse_address = true, .backlog = 1})) {}
    bool held() const { return socket_.has_value(); }

private:
    std::optional<support::UniqueFd> socket_;
};

// A connection of the test's own to the sign-in listener.
class BrowserConnection {
public:
    // A refused connection is not a test failure here: socket_ stays empty and connected() tells,
    // which port_accepts_connections relies on.
    explicit BrowserConnection(std::uint16_t port, int family = AF_INET) {
        std::optional<support::UniqueFd> connection =
            support::test_fixtures::loopback_connection(port, family, /*read_limit_seconds=*/10);
        if (connection)
            socket_ = std::move(*connection);
    }

    bool connected() const { return static_cast<bool>(socket_); }

    bool send_text(std::string_view text) {
        // The listener may already have closed its end. MSG_NOSIGNAL turns the SIGPIPE that would
        // then end the test process into a failed send, reported as false. A partial send counts
        // as false too.
        return send(socket_.get(), text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    // Everything the listener writes until it closes the connection.
    std::string answer() {
        std::string bytes;
        char buffer[4096];
        ssize_t received;
        // recv gives 0 at an orderly close and -1 on an error; both end the loop, and the bytes
        // read so far are returned. A connection closed without an answer therefore yields an
        // empty string.
        while ((received = recv(socket_.get(), buffer, sizeof buffer, 0)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(received));
        return bytes;
    }

    // True once the listener has written something (or closed).
    bool answered() const {
        pollfd ready{socket_.get(), POLLIN, 0};
        // A zero timeout makes this a glance that does not wait. A hang-up or socket error also
        // makes poll return 1, hence true after a close.
        return poll(&ready, 1, 0) > 0;
    }

    // Closes at once with a reset, as a browser tab that is shut can.
    void reset() {
        // Lingering switched on with a time of zero makes close drop the connection with an RST
        // instead of the usual FIN. The option has to be set before the descriptor is closed on
        // the line after it.
        linger const abort_on_close{1, 0};
        setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        socket_.reset();
    }

private:
    support::UniqueFd socket_;
};

// The connection is a temporary, closed again before the function returns, so the probe leaves
// nothing open at the listener.
bool port_accepts_connections(std::uint16_t port) {
    return BrowserConnection(port).connected();
}

// Answers are compared byte for byte, so header order and spelling matter. Content-Length counts
// bytes and not characters, which differ for the Lithuanian page.
std::string expected_answer(std::string_view status, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// A sign-in running on a thread of its own, whose browser the test plays.
class RunningSignIn {
public:
    // Returns with state and port filled in, or with port 0 when no URL was recorded. A
    // constructor cannot use ASSERT, so each test that needs the port checks it for 0 first.
    RunningSignIn(FakeBrowser const& browser, BrowserSignInSettings settings, Language language = Language::English) {
        settings.opener = browser.opener();
        // The lambda copies settings and language because it outlives the constructor's
        // parameters. With std::launch::async the future's destructor waits for the thread, so a
        // test that stops early at an ASSERT still lasts until the sign-in ends, at the latest
        // around its wait_limit.
        result_ = std::async(std::launch::async, [settings, language] {
            return sign_in_with_browser("https://auth.example", "abc123", language, settings);
        });
        std::optional<std::string> const url = browser.opened_url();
        if (!url)
            return;
        state_ = query_parameter(*url, "state");
        std::string const redirect = query_parameter(*url, "redirect_uri");
        port_ = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
    }

    std::string const& state() const { return state_; }
    std::uint16_t port() const { return port_; }
    // May be called once per sign-in: get() blocks until the thread is done and leaves the future
    // without a state, after which ends_within may not be called either.
    support::Result<AuthorizationCode> result() { return result_.get(); }
    // False when the sign-in is still running after `limit`.
    bool ends_within(std::chrono::seconds limit) const { return result_.wait_for(limit) == std::future_status::ready; }

private:
    std::future<support::Result<AuthorizationCode>> result_;
    std::string state_;
    std::uint16_t port_ = 0;
};

// The short connection limit lets tests with unfinished requests move on quickly, while the long
// overall limit leaves a busy machine time to finish the sign-in. Tests about either limit set
// their own.
BrowserSignInSettings quick_settings() {
    BrowserSignInSettings settings;
    settings.wait_limit = 60s;
    settings.connection_limit = 300ms;
    return settings;
}

class BrowserSignInTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a port held by an unrelated
    // program shows as a skipped test and not as a failure.
    void SetUp() override {
        fake_service::keep_proxies_off_loopback();
        if (!test_support::wait_for_free_sign_in_ports())
            GTEST_SKIP() << "another socket on this machine has held a sign-in port for over a minute";
    }

    // A whole sign-in with the fake service's authorize page, which sends the
    // browser back with `code`.
    support::Result<AuthorizationCode> sign_in_through_service(FakeBrowser const& browser, std::string code,
                                                               Language language) {
        // The responder must be in place before the sign-in starts, because the browser asks for
        // the authorize page as soon as it is opened.
        answer_authorize_with_code(service, std::move(code));
        BrowserSignInSettings settings;
        settings.opener = browser.opener();
        return sign_in_with_browser(service.base_url(), "abc123", language, settings);
    }

    // Built anew for each test, so requests() holds only what that test caused.
    FakeCloudService service;
};

// The code "the code+1" has a space and a plus, which come back intact only if encoding and
// decoding agree on both.
TEST_F(BrowserSignInTest, TheBrowserComesBackWithTheCodeWhileTheOpenerStillRuns) {
    FakeBrowser const browser(FakeBrowserAction::FollowAndStay);

    support::Result<AuthorizationCode> const signed_in =
        sign_in_through_service(browser, "the code+1", Language::Italian);

    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    EXPECT_EQ(signed_in->code, "the code+1");
    EXPECT_EQ(signed_in->redirect_uri, "http://localhost:47831/callback");
    // 43 characters is the shortest verifier PKCE allows and the length of 32 bytes in unpadded
    // base64url: 256 bits at 6 per character, rounded up.
    EXPECT_EQ(signed_in->code_verifier.size(), 43u);
    EXPECT_EQ(browser.loaded_page(), sign_in_page_texts[Language::Italian].page(Language::Italian, true));

    auto const requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    RecordedRequest const& authorize = requests[0];
    EXPECT_EQ(authorize.path(), "/oauth2/authorize");
    EXPECT_EQ(query_parameter(authorize.query(), "client_id"), "abc123");
    EXPECT_EQ(query_parameter(authorize.query(), "redirect_uri"), "http://localhost:47831/callback");
    EXPECT_EQ(query_parameter(authorize.query(), "code_challenge_method"), "S256");
    // The S256 challenge is the base64url SHA-256 of the verifier, so this ties the verifier
    // handed back for the token request to the one announced in the URL.
    EXPECT_EQ(query_parameter(authorize.query(), "code_challenge"), sha256_base64url(signed_in->code_verifier));
    // 22 characters hold 16 bytes in unpadded base64url: 128 bits at 6 per character, rounded up.
    EXPECT_EQ(query_parameter(authorize.query(), "state").size(), 22u);
    EXPECT_EQ(query_parameter(authorize.query(), "lang"), "it");
    // The opener, still running, did not inherit the listener.
    EXPECT_FALSE(port_accepts_connections(47831));
}

// Sends stray requests to one running sign-in and then the real callback to the same one, which
// shows that none of them ended it.
TEST_F(BrowserSignInTest, KeepsWaitingThroughRequestsThatAreNotItsCallback) {
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    BrowserSignInSettings settings = quick_settings();
    // The callback below comes in pieces 5 ms apart, which a busy machine
    // can stretch well past a short limit.
    settings.connection_limit = 3s;
    RunningSignIn sign_in(browser, settings);
    ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";
    std::string const state = sign_in.state();
    std::string const failure_page = sign_in_page_texts[Language::English].page(Language::English, false);
    std::string const not_found = expected_answer("404 Not Found", "");
    std::string const bad_request = expected_answer("400 Bad Request", failure_page);

    // The strings in pieces are sent one after the other on one connection; an empty list connects
    // and sends nothing.
    struct Case {
        std::string_view name;
        std::vector<std::string> pieces;
        std::string expected_answer;
    };
    // Two answers are told apart: what is no callback at all gets an empty 404, while a callback
    // with code or error but without this sign-in's state gets a 400 with the failure page.
    // Neither ends the wait. The last two cases never complete a request header and still have to
    // be answered, or the loop would hang on them.
    Case const cases[] = {
        {"favicon", {"GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n"}, not_found},
        {"POST", {"POST /callback?code=c&state=" + state + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, not_found},
        {"other path", {"GET /callback/?code=c&state=" + state + " HTTP/1.1\r\n\r\n"}, not_found},
        {"no code and no state", {"GET /callback HTTP/1.1\r\n\r\n"}, not_found},
        {"code with another state", {"GET /callback?code=c&state=other HTTP/1.1\r\n\r\n"}, bad_request},
        {"code without the state", {"GET /callback?code=c&state= HTTP/1.1\r\n\r\n"}, bad_request},
        {"error with another state", {"GET /callback?error=access_denied&state=other HTTP/1.1\r\n\r\n"}, bad_request},
        {"error without a state", {"GET /callback?error=access_denied HTTP/1.1\r\n\r\n"}, bad_request},
        {"nothing sent", {}, not_found},
        {"endless header", {"GET /favicon.ico HTTP/1.1\r\nX-Long: " + std::string(20000, 'x')}, not_found},
    };
    for (auto const& c : cases) {
        BrowserConnection connection(sign_in.port());
        ASSERT_TRUE(connection.connected()) << c.name;
        for (std::string const& piece : c.pieces)
            connection.send_text(piece);
        EXPECT_EQ(connection.answer(), c.expected_answer) << c.name;
    }

    // A browser that resets the connection in the middle of its request must
    // not end the process when the answer is written.
    {
        BrowserConnection connection(sign_in.port());
        connection.send_text("GET /favicon.ico HTTP/1.1\r\n");
        connection.reset();
    }

    BrowserConnection callback(sign_in.port());
    std::string const request = "GET /callback?code=c%2Fd&state=" + state +
                                " HTTP/1.1\r\nHost: localhost:" + std::to_string(sign_in.port()) + "\r\n\r\n";
    // Seven bytes at a time makes the listener join many reads, and the cuts fall in awkward
    // places: the third piece is "code=c%" and the fourth starts with "2Fd", so the escape of the
    // slash arrives in two halves.
    for (std::size_t start = 0; start < request.size(); start += 7) {
        callback.send_text(request.substr(start, 7));
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(callback.answer(),
              expected_answer("200 OK", sign_in_page_texts[Language::English].page(Language::English, true)));
    support::Result<AuthorizationCode> const signed_in = sign_in.result();
    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    // The escape %2F has been decoded, so the caller gets the code as the service issued it.
    EXPECT_EQ(signed_in->code, "c/d");
    EXPECT_EQ(signed_in->redirect_uri, "http://localhost:" + std::to_string(sign_in.port()) + "/callback");
}

// The request is 62 bytes with a 22-character state. At one byte per 100 ms it needs over 6
// seconds against a limit of 300 ms. A limit that started again with each read would not run out,
// as the gaps are shorter than it.
TEST_F(BrowserSignInTest, AConnectionGetsOneDeadlineForItsWholeRequest) {
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    RunningSignIn sign_in(browser, quick_settings());
    ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";

    // Each byte comes well within the limit, the whole request never does.
    BrowserConnection slow(sign_in.port());
    std::string const request = "GET /callback?code=c&state=" + sign_in.state() + " HTTP/1.1\r\n\r\n";
    std::size_t sent = 0;
    // Stops at the first sign of an answer, since writing on after the listener has closed could
    // provoke a reset that discards the answer before it is read.
    while (sent < request.size() && !slow.answered() && slow.send_text(request.substr(sent, 1))) {
        ++sent;
        std::this_thread::sleep_for(100ms);
    }
    // Less than the whole request went out, so the 404 below comes from the deadline and not from
    // the request's content.
    EXPECT_LT(sent, request.size());
    EXPECT_EQ(slow.answer(), expected_answer("404 Not Found", ""));

    BrowserConnection callback(sign_in.port());
    callback.send_text(request);
    callback.answer();
    support::Result<AuthorizationCode> const signed_in = sign_in.result();
    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    EXPECT_EQ(signed_in->code, "c");
}

// The error parameter wins even when a code stands beside it, as the second case shows. The
// browser gets status 200 with the failure page, because the callback itself was valid; a wrong
// state would have given 400 and a sign-in that goes on waiting.
TEST_F(BrowserSignInTest, AnErrorWithThisSignInsStateIsARefusal) {
    struct Case {
        std::string query;
        std::string expected_error;
    };
    // Each query ends in "state=" so that the state, known only once the sign-in runs, can be
    // appended. In the last case %0A decodes to a line break and %E2%80%AE to U+202E, which
    // reverses text direction; both must appear escaped, so that the service's words cannot start
    // a line of their own in a message.
    Case const cases[] = {
        {"error=access_denied&state=", "the sign-in was refused: access_denied"},
        {"code=c&error=server%20error&state=", "the sign-in was refused: server error"},
        {"error=x%0Amirtel:%20forged%E2%80%AE&state=", "the sign-in was refused: x\\nmirtel: forged\\u{202e}"},
    };
    // A refusal ends the sign-in, so each case starts a new one.
    for (auto const& c : cases) {
        FakeBrowser const browser(FakeBrowserAction::RecordOnly);
        RunningSignIn sign_in(browser, quick_settings(), Language::Lithuanian);
        ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";

        BrowserConnection callback(sign_in.port());
        callback.send_text("GET /callback?" + c.query + sign_in.state() + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(callback.answer(), expected_answer("200 OK", sign_in_page_texts[Language::Lithuanian].page(
                                                                   Language::Lithuanian, false)));
        support::Result<AuthorizationCode> const refused = sign_in.result();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), c.expected_error);
    }
}

TEST_F(BrowserSignInTest, IdleAndSlowConnectionsHoldNoOtherBack) {
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    BrowserSignInSettings settings = quick_settings();
    // Any one of these connections would keep a listener that serves them in
    // turn busy past the end of the sign-in.
    settings.connection_limit = 120s;
    // Shorter than the connection limit, so the callback has to get through while the held
    // connections are still within their time.
    settings.wait_limit = 30s;
    RunningSignIn sign_in(browser, settings);
    ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";

    std::vector<std::unique_ptr<BrowserConnection>> held_open;
    for (int i = 0; i < 12; ++i) {
        held_open.push_back(std::make_unique<BrowserConnection>(sign_in.port()));
        ASSERT_TRUE(held_open.back()->connected());
        // Of the twelve connections, numbers 0, 3, 6 and 9 stop in the middle of a request line
        // and the other eight send nothing, so waiting for a first byte and waiting for the rest
        // are both covered.
        if (i % 3 == 0)
            held_open.back()->send_text("GET /callback?code=");
    }
    BrowserConnection callback(sign_in.port());
    callback.send_text("GET /callback?code=c&state=" + sign_in.state() + " HTTP/1.1\r\n\r\n");

    EXPECT_EQ(callback.answer(),
              expected_answer("200 OK", sign_in_page_texts[Language::English].page(Language::English, true)));
    // Success ends the sign-in at once. The held connections are then closed without a word,
    // unlike one whose time runs out, which gets a 404.
    support::Result<AuthorizationCode> const signed_in = sign_in.result();
    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    EXPECT_EQ(signed_in->code, "c");
    // The connections still open end with the sign-in.
    for (auto const& connection : held_open)
        EXPECT_EQ(connection->answer(), "");
}

// A connection's own limit of 600 s is far beyond the sign-in's 3 s, so the idle connection can
// only end in time if the overall limit cuts it short.
TEST_F(BrowserSignInTest, AConnectionsTimeEndsWithTheSignIn) {
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    BrowserSignInSettings settings = quick_settings();
    settings.wait_limit = 3s;
    settings.connection_limit = 600s;
    RunningSignIn sign_in(browser, settings);
    ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";
    BrowserConnection idle(sign_in.port());
    ASSERT_TRUE(idle.connected());

    // Waits with a bound of its own, well above the 3 s, so that a sign-in stuck on the connection
    // is reported as a failure instead of blocking in result().
    bool const ended = sign_in.ends_within(60s);
    if (!ended)
        idle.reset(); // frees a listener that waits on this connection, so that the test ends
    ASSERT_TRUE(ended) << "the sign-in outlived its time limit while a connection was open";
    support::Result<AuthorizationCode> const late = sign_in.result();
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), "the sign-in was not finished in time");
    // Running out of time is answered as an incomplete request, with a 404, even though the
    // sign-in is what ended.
    EXPECT_EQ(idle.answer(), expected_answer("404 Not Found", ""));
}

TEST_F(BrowserSignInTest, ACallbackOnIpv6LoopbackIsServedLikeOneOnIpv4) {
    if (!test_support::has_ipv6_loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    RunningSignIn sign_in(browser, quick_settings());
    ASSERT_NE(sign_in.port(), 0) << "the browser was not opened";
    // "localhost" may resolve to ::1 first: no other program may listen there.
    EXPECT_FALSE(PortHolder(sign_in.port(), AF_INET6).held());

    BrowserConnection callback(sign_in.port(), AF_INET6);
    ASSERT_TRUE(callback.connected());
    // Uses a code of its own, "six", so the result can be traced to this connection. The redirect
    // URI stays "localhost" whichever loopback the browser came through.
    callback.send_text("GET /callback?code=six&state=" + sign_in.state() + " HTTP/1.1\r\n\r\n");

    EXPECT_EQ(callback.answer(),
              expected_answer("200 OK", sign_in_page_texts[Language::English].page(Language::English, true)));
    support::Result<AuthorizationCode> const signed_in = sign_in.result();
    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    EXPECT_EQ(signed_in->code, "six");
    EXPECT_EQ(signed_in->redirect_uri, "http://localhost:" + std::to_string(sign_in.port()) + "/callback");
}

// One family held is enough to pass over a port: the browser may resolve "localhost" to either
// address and could reach the other program. With 47831 taken on IPv4 or on IPv6, both listeners
// have to move to 47832.
TEST_F(BrowserSignInTest, TakesTheNextPortWhenOneIsHeldOnEitherLoopback) {
    for (int const family : {AF_INET, AF_INET6}) {
        // Goes on instead of skipping, so the IPv4 round still counts on a machine without IPv6.
        if (family == AF_INET6 && !test_support::has_ipv6_loopback())
            continue;
        // Lives for one round, so its port is free again before the next family is tried.
        PortHolder const first(47831, family);
        ASSERT_TRUE(first.held()) << family;
        FakeBrowser const browser(FakeBrowserAction::Follow);

        support::Result<AuthorizationCode> const signed_in =
            sign_in_through_service(browser, "code", Language::English);

        ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
        EXPECT_EQ(signed_in->redirect_uri, "http://localhost:47832/callback") << family;
    }
}

// Ports are claimed before the opener runs, so with all three held the user sees an error and no
// page that could not come back.
TEST_F(BrowserSignInTest, OpensNothingWhenEveryPortIsHeld) {
    PortHolder const first(47831);
    PortHolder const second(47832);
    PortHolder const third(47833);
    ASSERT_TRUE(first.held() && second.held() && third.held());
    FakeBrowser const browser(FakeBrowserAction::Follow);
    BrowserSignInSettings settings;
    settings.opener = browser.opener();

    support::Result<AuthorizationCode> const signed_in =
        sign_in_with_browser("https://auth.example", "abc123", Language::English, settings);

    ASSERT_FALSE(signed_in.has_value());
    EXPECT_EQ(signed_in.error(), "every sign-in port is taken");
    // A limit of 0 ms looks without waiting; the sign-in has already returned, so no later opening
    // is to be expected.
    EXPECT_EQ(browser.opened_url(0ms), std::nullopt);
}

// Two failures have to be told apart: an opener that starts and exits with a status other than
// zero, and one that cannot be started at all. Both calls run on the test's own thread, since no
// callback has to be played and the error ends the sign-in.
TEST_F(BrowserSignInTest, ReportsAnOpenerThatCannotStartOrFails) {
    FakeBrowser const failing(FakeBrowserAction::Fail);
    BrowserSignInSettings settings = quick_settings();
    settings.opener = failing.opener();
    support::Result<AuthorizationCode> const failed =
        sign_in_with_browser("https://auth.example", "abc123", Language::English, settings);
    ASSERT_FALSE(failed.has_value());
    // The message names the program, the first element of the opener's command line, followed by
    // how it ended.
    EXPECT_EQ(failed.error(), failing.opener()[0] + " cannot open the browser: exit status: 3");

    settings.opener = {"/nonexistent/xdg-open"};
    support::Result<AuthorizationCode> const missing =
        sign_in_with_browser("https://auth.example", "abc123", Language::English, settings);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "/nonexistent/xdg-open cannot open the browser: No such file or directory");
}

// No callback is sent, so only wait_limit can end this sign-in.
TEST_F(BrowserSignInTest, EndsAtItsTimeLimitAndClosesTheListener) {
    FakeBrowser const browser(FakeBrowserAction::RecordOnly);
    BrowserSignInSettings settings = quick_settings();
    settings.wait_limit = 300ms;
    RunningSignIn sign_in(browser, settings);

    // Taken before the port is probed: result() returns after the sign-in has finished, so a
    // listener still accepting connections then would be one left open.
    support::Result<AuthorizationCode> const late = sign_in.result();

    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), "the sign-in was not finished in time");
    EXPECT_FALSE(port_accepts_connections(sign_in.port()));
}

} // namespace
} // namespace mirtel::cloud_client
