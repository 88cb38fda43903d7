/*
 * Serves a fixed script of answers over connections that stay open from one request to the next.
 * An accepting thread numbers each connection and starts a thread for it, which loops over
 * requests until receiving fails, a step closes the connection or the server stops. The script is
 * one sequence for all connections, advanced by the count of recorded requests under the mutex;
 * the stop flag is atomic and needs no lock.
 */
#include "keep_alive_server.h"

#include "loopback.h"
#include "request_reading.h"

namespace mirtel::cloud_client::fake_service {

using support::test_fixtures::accept_connection;
using support::test_fixtures::receive_some;
using support::test_fixtures::send_all;

KeepAliveServer::KeepAliveServer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = listen_on_loopback("the keep-alive server");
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
        // Looks at the buffer before the socket: bytes left after one request may already hold the
        // next.
        if (std::optional<RequestText> text = take_request(data)) {
            Received request{text->head.substr(0, text->head.find("\r\n")), std::move(text->body), number};
            Step const step = next_step(std::move(request));
            if (step.close_without_answer)
                return;
            // No Connection field is sent: HTTP/1.1 keeps the connection open by default, and the
            // length tells the client where the answer ends.
            send_all(connection, "HTTP/1.1 " + std::to_string(step.status) +
                                     " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(step.body.size()) + "\r\n\r\n" + step.body);
            continue;
        }
        if (!receive_some(connection, data, poll_interval))
            return;
    }
}

KeepAliveServer::Step KeepAliveServer::next_step(Received request) {
    std::lock_guard const lock(mutex_);
    // Taken before the push, so the first request gets step 0, whichever connection brought it.
    std::size_t const index = received_.size();
    received_.push_back(std::move(request));
    if (index < script_.size())
        return script_[index];
    return Step{0, "", true};
}

} // namespace mirtel::cloud_client::fake_service
