#include "keep_alive_server.h"

#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace mirtel::cloud_client::fake_service {

using support::test_fixtures::accept_connection;
using support::test_fixtures::receive_some;
using support::test_fixtures::send_all;

namespace {

constexpr std::chrono::milliseconds poll_interval(50);

// The Content-Length of a request head; 0 without one.
std::size_t content_length(std::string_view head) {
    for (std::size_t start = head.find("\r\n"); start != std::string_view::npos;) {
        start += 2;
        std::size_t const end = head.find("\r\n", start);
        std::string line(head.substr(start, end - start));
        for (char& c : line)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (line.starts_with("content-length:"))
            return std::strtoull(line.c_str() + 15, nullptr, 10);
        start = end;
    }
    return 0;
}

} // namespace

KeepAliveServer::KeepAliveServer(std::vector<Step> script) : script_(std::move(script)) {
    std::optional<support::UniqueFd> listener =
        support::test_fixtures::bound_loopback_socket(0, {.backlog = SOMAXCONN});
    if (!listener)
        throw std::runtime_error("the keep-alive server cannot listen on 127.0.0.1");
    listener_ = std::move(*listener);
    port_ = support::test_fixtures::bound_port(listener_.get());
    accept_thread_ = std::thread([this] { accept_connections(); });
}

KeepAliveServer::~KeepAliveServer() {
    stopping_ = true;
    accept_thread_.join();
    // No new connection thread starts once the accepting thread has ended.
    for (std::thread& thread : connection_threads_)
        thread.join();
}

std::string KeepAliveServer::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<KeepAliveServer::Received> KeepAliveServer::received() const {
    std::lock_guard const lock(mutex_);
    return received_;
}

void KeepAliveServer::accept_connections() {
    int accepted = 0;
    while (!stopping_) {
        std::optional<support::UniqueFd> connection = accept_connection(listener_.get(), poll_interval);
        if (!connection)
            continue;
        int const number = ++accepted;
        std::lock_guard const lock(mutex_);
        // The connection closes when its thread is done serving it.
        connection_threads_.emplace_back(
            [this, connection = std::move(*connection), number] { serve(connection.get(), number); });
    }
}

void KeepAliveServer::serve(int connection, int number) {
    std::string data;
    while (!stopping_) {
        std::size_t const head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            std::size_t const length = content_length(std::string_view(data).substr(0, head_end));
            if (data.size() - (head_end + 4) >= length) {
                Received request{data.substr(0, data.find("\r\n")), data.substr(head_end + 4, length), number};
                data.erase(0, head_end + 4 + length);
                Step const step = next_step(std::move(request));
                if (step.close_without_answer)
                    return;
                send_all(connection, "HTTP/1.1 " + std::to_string(step.status) +
                                         " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(step.body.size()) + "\r\n\r\n" + step.body);
                continue;
            }
        }
        if (!receive_some(connection, data, poll_interval))
            return;
    }
}

KeepAliveServer::Step KeepAliveServer::next_step(Received request) {
    std::lock_guard const lock(mutex_);
    std::size_t const index = received_.size();
    received_.push_back(std::move(request));
    if (index < script_.size())
        return script_[index];
    return Step{0, "", true};
}

} // namespace mirtel::cloud_client::fake_service
