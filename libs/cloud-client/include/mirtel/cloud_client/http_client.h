#pragma once

#include "mirtel/support/result.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::cloud_client {

// What the server answered: any status, error statuses included, with the
// whole (decompressed) body.
struct HttpAnswer {
    int status = 0;
    std::string body;

    bool is_success() const { return status >= 200 && status <= 299; }
};

// One field of an application/x-www-form-urlencoded body.
struct FormField {
    std::string_view name;
    std::string_view value;
};

struct HttpClientLimits {
    // One overall limit per exchange: name resolution, connecting, TLS,
    // redirects and the whole answer.
    std::chrono::milliseconds time_limit = std::chrono::seconds(120);
    // The largest answer body accepted, after decompression. Speech answers
    // are the biggest (a minute of 24 kHz PCM is under 4 MB as base64), so
    // 64 MiB leaves ample room while a runaway answer cannot eat the memory.
    std::size_t answer_size_limit = std::size_t{64} * 1024 * 1024;
};

// The HTTP client of the cloud client, over libcurl: HTTP/1.1, TLS
// verification and proxies from the environment as libcurl does them,
// redirects followed only within the request's origin and only a few times,
// compressed answers accepted, no User-Agent of its own. Configured once and
// shared by every exchange; usable from several threads at once (each
// exchange takes an idle libcurl handle of its own, so connections that were
// idle only briefly are reused between exchanges). Each request reaches the
// server at most once: a connection that ends without an answer is a failure,
// never a silent resend. Failures to get an answer come back as libcurl's
// description of the failure; nothing is ever written to standard error, and
// requests are never traced (they carry bearer tokens).
class HttpClient {
public:
    // Redirects followed in one exchange; the next one is handed back as the
    // answer.
    static constexpr int most_redirects = 5;

    explicit HttpClient(HttpClientLimits limits = {});
    ~HttpClient();
    HttpClient(HttpClient const&) = delete;
    HttpClient& operator=(HttpClient const&) = delete;

    // GET with "Authorization: Bearer {bearer_token}".
    support::Result<HttpAnswer> get(std::string const& url, std::string_view bearer_token) const;

    // POST of `json` with "Content-Type: application/json; charset=utf-8",
    // its Content-Length and "Authorization: Bearer {bearer_token}".
    support::Result<HttpAnswer> post_json(std::string const& url, std::string_view bearer_token,
                                          std::string_view json) const;

    // POST of the fields, in their order, as application/x-www-form-urlencoded
    // (names and values percent-encoded); no Authorization header.
    support::Result<HttpAnswer> post_form(std::string const& url, std::span<FormField const> fields) const;

private:
    struct Exchange;
    struct Redirect {
        std::string url;
        bool drops_body; // the next request is a GET
    };
    // One request and its answer; a redirect that the answer asks for.
    struct Step {
        support::Result<HttpAnswer> answer;
        std::optional<Redirect> redirect;
    };
    struct HandleDeleter {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, HandleDeleter>;

    support::Result<HttpAnswer> perform(Exchange const& exchange) const;
    Step perform_step(void* handle, Exchange const& exchange, std::chrono::steady_clock::time_point deadline) const;
    Handle take_handle() const;
    void give_back(Handle handle) const;

    HttpClientLimits limits_;
    mutable std::mutex idle_handles_mutex_;
    mutable std::vector<Handle> idle_handles_;
};

// The standard reason phrase of an HTTP status ("Bad Request" for 400), or
// "<unknown status code>" for a status that has none.
std::string_view reason_phrase(int status);

} // namespace mirtel::cloud_client
