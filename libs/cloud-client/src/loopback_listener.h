#pragma once

#include "mirtel/support/result.h"
#include "mirtel/support/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::cloud_client {

// One browser connection to the callback listener. Its request is read as
// its bytes arrive, never waiting on this connection alone, until the request
// is complete or its deadline passes.
class CallbackConnection {
public:
    CallbackConnection(support::UniqueFd socket, std::chrono::steady_clock::time_point deadline);

    int fd() const { return socket_.get(); }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    // Takes what has arrived, without waiting.
    void read_arrived();
    // True once the request has been read: up to and including the blank
    // line that ends its header, 16384 bytes or more, the end of the data,
    // a failed read, or the deadline reached.
    bool is_complete(std::chrono::steady_clock::time_point now) const;
    std::string const& request() const { return request_; }

    // Writes one HTTP answer with an HTML body; a failure to write is ignored
    // (the browser may have gone).
    void respond(std::string_view status, std::string_view body);

private:
    support::UniqueFd socket_;
    std::chrono::steady_clock::time_point deadline_;
    std::string request_;
    bool ended_ = false; // the reading has stopped for good
};

// The sign-in's listener at one port on 127.0.0.1 and on ::1 (where the
// system has IPv6): the redirect URI names "localhost", which may resolve to
// either, and the port must not be left free on the other for another program
// to take. Close-on-exec, so that the browser opener does not inherit it.
// Serves every connection together on the calling thread: a connection that
// sends slowly or not at all holds no other one back.
class CallbackListener {
public:
    // Listens at the first of `ports` that can be bound on both addresses;
    // none when no port can.
    static std::optional<CallbackListener> bind_first(std::span<std::uint16_t const> ports);

    std::uint16_t port() const { return port_; }

    // Accepts and reads connections until one has sent its whole request, and
    // gives that one; none when no request is complete by `until`. A new
    // connection gets `connection_limit` for its request, but never time
    // beyond `connections_end`. Fails with the system's text when accepting
    // fails.
    support::Result<std::optional<CallbackConnection>>
    next_request(std::chrono::steady_clock::time_point until, std::chrono::milliseconds connection_limit,
                 std::chrono::steady_clock::time_point connections_end);

private:
    CallbackListener(std::vector<support::UniqueFd> sockets, std::uint16_t port)
        : sockets_(std::move(sockets)), port_(port) {}

    std::optional<CallbackConnection> take_complete(std::chrono::steady_clock::time_point now);
    support::Result<void> wait_and_serve(std::chrono::steady_clock::time_point until,
                                         std::chrono::milliseconds connection_limit,
                                         std::chrono::steady_clock::time_point connections_end);
    support::Result<void> accept_waiting(int socket_fd, std::chrono::steady_clock::time_point deadline);

    std::vector<support::UniqueFd> sockets_;
    std::uint16_t port_;
    std::vector<CallbackConnection> connections_; // oldest first, requests still arriving
};

} // namespace mirtel::cloud_client
