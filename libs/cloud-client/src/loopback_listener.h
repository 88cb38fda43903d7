#pragma once

#include "mirtel/support/result.h"
#include "mirtel/support/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirtel::cloud_client {

using support::UniqueFd;

// One browser connection to the callback listener. Everything it does, reading
// the request and writing the answer, ends by its deadline, however slowly the
// other side sends or reads.
class CallbackConnection {
public:
    CallbackConnection(UniqueFd socket, std::chrono::milliseconds time_limit);

    // The request's bytes: up to and including the blank line that ends its
    // header, or what came until 16384 bytes, the end of the data or the
    // deadline, whichever is first.
    std::string read_request();

    // Writes one HTTP answer with an HTML body; a failure to write is ignored
    // (the browser may have gone).
    void respond(std::string_view status, std::string_view body);

private:
    UniqueFd socket_;
    std::chrono::steady_clock::time_point deadline_;
};

// The sign-in's TCP listener on 127.0.0.1, close-on-exec so that the browser
// opener does not inherit it.
class CallbackListener {
public:
    // Listens at the first of `ports` that can be bound; none when no port can.
    static std::optional<CallbackListener> bind_first(std::span<std::uint16_t const> ports);

    std::uint16_t port() const { return port_; }

    // Waits up to `wait` for a connection: none when nothing came, a failure
    // text when accepting failed.
    support::Result<std::optional<CallbackConnection>> accept(std::chrono::milliseconds wait,
                                                              std::chrono::milliseconds connection_limit);

private:
    CallbackListener(UniqueFd socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

    UniqueFd socket_;
    std::uint16_t port_;
};

} // namespace mirtel::cloud_client
