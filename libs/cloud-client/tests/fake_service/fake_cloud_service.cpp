/*
 * Runs a scripted HTTP server inside the test process. One thread accepts connections and gives
 * each a thread of its own, which reads a single request, records it, picks an answer, waits out
 * its delay and sends it before the connection closes. The answers, the records, the responder and
 * the stop flag are shared under one mutex. Waits are short polls or sit on a condition variable,
 * so that destruction can end the threads without waiting out a long delay.
 */
#include "fake_cloud_service.h"

#include "loopback.h"
#include "request_reading.h"

#include <sys/socket.h>

#include <cstdlib>

namespace mirtel::cloud_client::fake_service {

using support::test_fixtures::accept_connection;
using support::test_fixtures::receive_some;
using support::test_fixtures::send_all;

namespace {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    }
    return true;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Reads the head (request line and header fields) from `head`.
RecordedRequest parse_head(std::string_view head) {
    RecordedRequest request;
    std::size_t line_end = head.find("\r\n");
    std::string_view const request_line = head.substr(0, line_end);
    std::size_t const first_blank = request_line.find(' ');
    // For "GET /v1/account HTTP/1.1" the blanks are at 3 and 15, so the target is the 15 - 3 - 1 =
    // 11 characters from position 4.
    std::size_t const second_blank = request_line.find(' ', first_blank + 1);
    request.method = request_line.substr(0, first_blank);
    request.target = request_line.substr(first_blank + 1, second_blank - first_blank - 1);
    request.version = second_blank == std::string_view::npos ? "" : request_line.substr(second_blank + 1);
    while (line_end != std::string_view::npos) {
        std::size_t const start = line_end + 2;
        line_end = head.find("\r\n", start);
        // The head comes without its closing blank line, so the last field has no line end:
        // `line_end` is then npos, the count stays huge and substr stops at the end of the head.
        // The loop ends after that line.
        std::string_view const line = head.substr(start, line_end - start);
        std::size_t const colon = line.find(':');
        if (colon != std::string_view::npos)
            request.headers.emplace_back(line.substr(0, colon), trim_blanks(line.substr(colon + 1)));
    }
    return request;
}

std::string answer_text(ScriptedAnswer const& answer) {
    std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
    for (auto const& [name, value] : answer.headers)
        text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    text += answer.body;
    return text;
}

} // namespace

std::string_view RecordedRequest::path() const {
    return std::string_view(target).substr(0, target.find('?'));
}

std::string_view RecordedRequest::query() const {
    std::size_t const question_mark = target.find('?');
    return question_mark == std::string::npos ? std::string_view() : std::string_view(target).substr(question_mark + 1);
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (auto const& [field_name, value] : headers) {
        if (equal_ignoring_ascii_case(field_name, name))
            return value;
    }
    return std::nullopt;
}

FakeCloudService::FakeCloudService() {
    listener_ = listen_on_loopback("the fake cloud service");
    port_ = support::test_fixtures::bound_port(listener_.get());
    // Started last, because the thread uses the listener as soon as it runs.
    accept_thread_ = std::thread([this] { accept_connections(); });
}

FakeCloudService::~FakeCloudService() {
    {
        // The flag changes under the mutex so that a thread in pause() cannot test it, miss the
        // notification and then sleep out its whole delay.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    accept_thread_.join();
    // No new connection thread starts once the accepting thread has ended.
    for (std::thread& thread : connection_threads_)
        thread.join();
}

std::string FakeCloudService::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeCloudService::add_answer(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

void FakeCloudService::set_responder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<RecordedRequest> FakeCloudService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeCloudService::accept_connections() {
    while (true) {
        if (stopping())
            return;
        std::optional<support::UniqueFd> connection = accept_connection(listener_.get(), poll_interval);
        if (!connection)
            continue;
        std::lock_guard lock(mutex_);
        // The connection closes when its thread is done serving it.
        connection_threads_.emplace_back([this, connection = std::move(*connection)] { serve(connection.get()); });
    }
}

void FakeCloudService::serve(int connection) {
    std::string data;
    std::optional<RequestText> text;
    while (!(text = take_request(data))) {
        if (stopping())
            return;
        // Bytes may arrive in pieces; they gather in `data` until take_request finds a whole
        // request. When receive_some gives false, the connection ends with nothing recorded.
        if (!receive_some(connection, data, poll_interval))
            return;
    }
    RecordedRequest request = parse_head(text->head);
    request.body = std::move(text->body);

    ScriptedAnswer const answer = answer_for(request);
    // The delay comes first, so a scripted close without an answer is delayed too. When the fake
    // stops during the delay, nothing is sent.
    if (!pause(answer.delay) || answer.close_without_answer)
        return;
    send_all(connection, answer_text(answer));
    shutdown(connection, SHUT_WR);
}

ScriptedAnswer FakeCloudService::answer_for(RecordedRequest const& request) {
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        // Recorded before an answer is chosen, so requests() also shows requests that are still
        // being delayed or are closed unanswered.
        requests_.push_back(request);
        if (!answers_.empty()) {
            ScriptedAnswer answer = std::move(answers_.front());
            answers_.pop_front();
            return answer;
        }
        // Copied under the mutex and called after it is released: a responder may then call back
        // into the fake, say requests(), without deadlock, and a slow one holds up only its own
        // connection.
        responder = responder_;
    }
    if (responder)
        return responder(request);
    return ScriptedAnswer{404, {}, "no scripted answer"};
}

bool FakeCloudService::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool FakeCloudService::pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // wait_for returns the flag's value, so true from here means the full delay passed. A delay of
    // zero returns at once.
    return !stopping_changed_.wait_for(lock, delay, [this] { return stopping_; });
}

void keep_proxies_off_loopback() {
    for (char const* name : {"NO_PROXY", "no_proxy"})
        setenv(name, "127.0.0.1,localhost", 1);
}

} // namespace mirtel::cloud_client::fake_service
