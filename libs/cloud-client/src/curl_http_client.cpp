#include "mirtel/cloud_client/http_client.h"

#include "percent_encoding.h"

#include "mirtel/support/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace mirtel::cloud_client {

namespace {

// libcurl's global state is made once and never torn down: detached worker
// threads may still be inside an exchange when main returns.
CURLcode global_init_result() {
    static CURLcode const result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(HeaderList const&) = delete;
    HeaderList& operator=(HeaderList const&) = delete;

    // False when libcurl could not copy the line.
    bool add(std::string const& line) {
        curl_slist* const longer = curl_slist_append(list_, line.c_str());
        if (longer == nullptr)
            return false;
        list_ = longer;
        return true;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

struct AnswerBody {
    std::string bytes;
    std::size_t size_limit;
    bool too_large = false;
};

std::size_t append_answer_bytes(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<AnswerBody*>(context);
    std::size_t const length = size * count;
    if (length > body.size_limit - body.bytes.size()) {
        body.too_large = true;
        return 0; // makes libcurl end the exchange with a write error
    }
    body.bytes.append(data, length);
    return length;
}

std::string form_body(std::span<FormField const> fields) {
    std::string body;
    for (auto const& field : fields) {
        if (!body.empty())
            body.push_back('&');
        body += percent_encode(field.name);
        body.push_back('=');
        body += percent_encode(field.value);
    }
    return body;
}

// What libcurl says when a fresh connection ends without an answer; the same
// failure on a reused connection gets the same words.
constexpr std::string_view closed_without_answer = "Empty reply from server";

// libcurl resends a request on a new connection when a reused one ends
// without an answer, but the server may have received the request and acted
// on it (a guidance or a transcription twice): every exchange sends its
// request once at most, and such an end is a failure like any other.
int refuse_second_request(void* requests_sent, char*, char*, int, int) {
    return ++*static_cast<int*>(requests_sent) > 1 ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// A server may close a connection it has kept idle at the very moment the
// next request goes out on it, which then fails without an answer. Servers
// keep idle connections for a few seconds at least, so a connection idle for
// no longer than this is reused, and an older one is replaced by a new one.
constexpr std::chrono::seconds longest_reused_idle{3};

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As browsers and libcurl do: 303 always, and 301 and 302 after a POST, go on
// as a GET; 307 and 308 repeat the request as it was.
bool drops_body(long status) {
    return status == 301 || status == 302 || status == 303;
}

// The origin of a URL (RFC 6454): scheme, host and port, the default port
// filled in.
std::optional<std::string> origin_of(std::string const& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> const parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::string origin;
    for (CURLUPart const part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
            return std::nullopt;
        for (char const* c = text; *c != '\0'; ++c)
            origin.push_back(*c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c);
        origin.push_back(' ');
        curl_free(text);
    }
    return origin;
}

bool is_same_origin(std::string const& from, std::string const& to) {
    std::optional<std::string> const origin = origin_of(from);
    return origin && origin == origin_of(to);
}

} // namespace

struct HttpClient::Exchange {
    std::string const& url;
    std::optional<std::string_view> bearer_token;
    std::optional<std::string_view> content_type; // none: the form type libcurl sets, or a GET
    std::optional<std::string_view> body;         // none: a GET
};

void HttpClient::HandleDeleter::operator()(void* handle) const {
    curl_easy_cleanup(handle);
}

HttpClient::HttpClient(HttpClientLimits limits) : limits_(limits) {
    global_init_result();
}

HttpClient::~HttpClient() = default;

support::Result<HttpAnswer> HttpClient::get(std::string const& url, std::string_view bearer_token) const {
    return perform({url, bearer_token, std::nullopt, std::nullopt});
}

support::Result<HttpAnswer> HttpClient::post_json(std::string const& url, std::string_view bearer_token,
                                                  std::string_view json) const {
    return perform({url, bearer_token, "application/json; charset=utf-8", json});
}

support::Result<HttpAnswer> HttpClient::post_form(std::string const& url, std::span<FormField const> fields) const {
    std::string const body = form_body(fields);
    return perform({url, std::nullopt, std::nullopt, body});
}

// Redirects are followed here rather than by libcurl, which would follow them
// anywhere, without end, carrying the body (a refresh token, a recording) to
// whatever server a Location names. Only redirects within the origin of the
// request are followed, so the credentials never leave the server they were
// meant for, and never from https to http.
support::Result<HttpAnswer> HttpClient::perform(Exchange const& exchange) const {
    if (CURLcode const init = global_init_result(); init != CURLE_OK)
        return std::unexpected(std::string(curl_easy_strerror(init)));
    Handle handle = take_handle();
    if (!handle)
        return std::unexpected(std::string("the HTTP client cannot be set up"));

    auto const deadline = std::chrono::steady_clock::now() + limits_.time_limit;
    std::string url = exchange.url;
    std::optional<std::string_view> content_type = exchange.content_type;
    std::optional<std::string_view> body = exchange.body;
    for (int redirects = 0;; ++redirects) {
        Step sent = perform_step(handle.get(), {url, exchange.bearer_token, content_type, body}, deadline);
        if (!sent.answer || !sent.redirect || redirects == most_redirects ||
            !is_same_origin(exchange.url, sent.redirect->url)) {
            give_back(std::move(handle));
            return std::move(sent.answer);
        }
        url = std::move(sent.redirect->url);
        if (sent.redirect->drops_body) {
            content_type.reset();
            body.reset();
        }
    }
}

// Sends one request and reads its answer, following no redirect.
HttpClient::Step HttpClient::perform_step(void* handle, Exchange const& exchange,
                                          std::chrono::steady_clock::time_point deadline) const {
    CURL* const curl = handle;
    HeaderList headers;
    // Without an empty Expect, libcurl holds large bodies back for a second
    // waiting for "100 Continue".
    bool headers_made = headers.add("Expect:");
    if (exchange.bearer_token)
        headers_made = headers_made && headers.add("Authorization: Bearer " + std::string(*exchange.bearer_token));
    if (exchange.content_type)
        headers_made = headers_made && headers.add("Content-Type: " + std::string(*exchange.content_type));
    if (!headers_made)
        return {std::unexpected(std::string("the request headers cannot be made")), std::nullopt};

    auto const time_left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    AnswerBody answer_body{{}, limits_.answer_size_limit};
    int requests_sent = 0;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, exchange.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<decltype(time_left)>(time_left, 1)));
    curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, static_cast<long>(longest_reused_idle.count()));
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, refuse_second_request);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &requests_sent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_answer_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer_body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    if (exchange.body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.body->data());
    }

    CURLcode const outcome = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char const* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    std::optional<Redirect> redirect;
    if (outcome == CURLE_OK && location != nullptr && is_redirect(status))
        redirect = Redirect{location, drops_body(status)};
    // The options point into this step's buffers: clear them now.
    curl_easy_reset(curl);

    if (answer_body.too_large)
        return {std::unexpected("the answer is larger than " + std::to_string(limits_.answer_size_limit) + " bytes"),
                std::nullopt};
    if (requests_sent > 1)
        return {std::unexpected(std::string(closed_without_answer)), std::nullopt};
    // libcurl's words quote what the server and the URL gave (a host name).
    if (outcome != CURLE_OK)
        return {std::unexpected(support::with_control_characters_escaped(
                    error_text[0] != '\0' ? error_text : curl_easy_strerror(outcome))),
                std::nullopt};
    return {HttpAnswer{static_cast<int>(status), std::move(answer_body.bytes)}, std::move(redirect)};
}

// An idle handle keeps its open connections, so the next exchange with the
// same server skips the connection and TLS set-up.
HttpClient::Handle HttpClient::take_handle() const {
    {
        std::lock_guard lock(idle_handles_mutex_);
        if (!idle_handles_.empty()) {
            Handle handle = std::move(idle_handles_.back());
            idle_handles_.pop_back();
            return handle;
        }
    }
    return Handle(curl_easy_init());
}

void HttpClient::give_back(Handle handle) const {
    static constexpr std::size_t idle_handles_kept = 4;
    std::lock_guard lock(idle_handles_mutex_);
    if (idle_handles_.size() < idle_handles_kept)
        idle_handles_.push_back(std::move(handle));
}

} // namespace mirtel::cloud_client
