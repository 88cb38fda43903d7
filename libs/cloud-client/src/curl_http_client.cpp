#include "mirtel/cloud_client/http_client.h"

#include "percent_encoding.h"

#include <curl/curl.h>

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

support::Result<HttpAnswer> HttpClient::perform(Exchange const& exchange) const {
    if (CURLcode const init = global_init_result(); init != CURLE_OK)
        return std::unexpected(std::string(curl_easy_strerror(init)));
    Handle handle = take_handle();
    if (!handle)
        return std::unexpected(std::string("the HTTP client cannot be set up"));
    CURL* const curl = handle.get();

    HeaderList headers;
    // Without an empty Expect, libcurl holds large bodies back for a second
    // waiting for "100 Continue".
    bool headers_made = headers.add("Expect:");
    if (exchange.bearer_token)
        headers_made = headers_made && headers.add("Authorization: Bearer " + std::string(*exchange.bearer_token));
    if (exchange.content_type)
        headers_made = headers_made && headers.add("Content-Type: " + std::string(*exchange.content_type));
    if (!headers_made) {
        give_back(std::move(handle));
        return std::unexpected(std::string("the request headers cannot be made"));
    }

    AnswerBody answer_body{{}, limits_.answer_size_limit};
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, exchange.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.time_limit.count()));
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
    give_back(std::move(handle));

    if (answer_body.too_large)
        return std::unexpected("the answer is larger than " + std::to_string(limits_.answer_size_limit) + " bytes");
    if (outcome != CURLE_OK)
        return std::unexpected(std::string(error_text[0] != '\0' ? error_text : curl_easy_strerror(outcome)));
    return HttpAnswer{static_cast<int>(status), std::move(answer_body.bytes)};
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
    // The options point into the finished exchange's buffers: clear them now.
    curl_easy_reset(handle.get());
    static constexpr std::size_t idle_handles_kept = 4;
    std::lock_guard lock(idle_handles_mutex_);
    if (idle_handles_.size() < idle_handles_kept)
        idle_handles_.push_back(std::move(handle));
}

} // namespace mirtel::cloud_client
