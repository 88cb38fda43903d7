#pragma once

#include "temporary_directory.h"

#include "mirtel/support/unique_fd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace mirtel::cloud_client::fake_service {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// One request as the fake received it.
struct RecordedRequest {
    std::string method;
    std::string target; // path and query, as on the request line
    std::string version;
    HeaderFields headers; // in the order sent, names as sent
    std::string body;     // Content-Length bytes

    std::string_view path() const;
    std::string_view query() const;
    // The value of the first header called `name` (ASCII case ignored).
    std::optional<std::string> header(std::string_view name) const;
};

// How the fake answers one request.
struct ScriptedAnswer {
    int status = 200;
    HeaderFields headers; // besides Content-Length and Connection, which the fake adds
    std::string body;
    std::chrono::milliseconds delay{0}; // waited before answering
    bool close_without_answer = false;  // close the connection instead
};

// A fake of the cloud API and the sign-in service on 127.0.0.1 at an
// ephemeral port, speaking HTTP/1.1 with Content-Length bodies and one
// request per connection. It records every request and answers from the
// queue of scripted answers, in order; when the queue is empty, from the
// responder; without one, 404. Each connection is served on a thread of its
// own, so delays do not hold other requests back. All members may be called
// from any thread.
//
//   FakeCloudService service;
//   service.add_answer({200, {}, R"({"email":"a@b.c"})"});
//   ... call service.base_url() + "/v1/account" ...
//   service.requests()[0].header("Authorization")
class FakeCloudService {
public:
    using Responder = std::function<ScriptedAnswer(RecordedRequest const&)>;

    FakeCloudService();
    ~FakeCloudService();
    FakeCloudService(FakeCloudService const&) = delete;
    FakeCloudService& operator=(FakeCloudService const&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:{port}"
    std::string base_url() const;

    void add_answer(ScriptedAnswer answer);
    void set_responder(Responder responder);

    // Every request received so far, in order of arrival.
    std::vector<RecordedRequest> requests() const;

private:
    void accept_connections();
    void serve(int connection);
    ScriptedAnswer answer_for(RecordedRequest const& request);
    bool stopping() const;
    // Sleeps for `delay`; false when the fake is stopping.
    bool pause(std::chrono::milliseconds delay);

    support::UniqueFd listener_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::deque<ScriptedAnswer> answers_;
    Responder responder_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> connection_threads_;
    std::thread accept_thread_;
};

// Makes every HTTP client of this process leave 127.0.0.1 and localhost to
// direct connections, whatever proxy the environment names. Call it at the
// start of a test, before other threads run.
void keep_proxies_off_loopback();

enum class FakeBrowserAction {
    Follow,        // load the URL, following redirects, then exit 0
    FollowAndStay, // the same, then keep running like an xdg-open that waits for the browser
    RecordOnly,    // only note the URL, then exit 0
    Fail,          // note the URL, then exit with status 3
};

// A fake browser opener to use in place of xdg-open: the sign-in runs
// `opener()` with the URL appended. The fake notes the URL it was given and
// the page it finally loaded in files of its own.
class FakeBrowser {
public:
    explicit FakeBrowser(FakeBrowserAction action);
    // Removes the fake's files, which also ends a fake that stays.
    ~FakeBrowser();
    FakeBrowser(FakeBrowser const&) = delete;
    FakeBrowser& operator=(FakeBrowser const&) = delete;

    std::vector<std::string> const& opener() const { return opener_; }

    // The URL the fake was started with; none when it was not started within
    // `wait`.
    std::optional<std::string> opened_url(std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
    // The body of the last page the fake loaded; none when it has not loaded
    // one within `wait`.
    std::optional<std::string> loaded_page(std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

private:
    FakeBrowserAction action_;
    support::test_fixtures::TemporaryDirectory directory_;
    std::string directory_path_;
    std::vector<std::string> opener_;
};

} // namespace mirtel::cloud_client::fake_service
