#pragma once

#include "mirtel/support/unique_fd.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// TCP sockets on the loopback interface for tests that play a server, a
// client or another program holding a port.
namespace mirtel::support::test_fixtures {

struct LoopbackOptions {
    // AF_INET: 127.0.0.1; AF_INET6: ::1, and IPv6 only.
    int family = AF_INET;
    // SO_REUSEADDR, as a listener that must rebind soon sets it.
    bool reuse_address = false;
    // Listen with this backlog; none leaves the socket only bound.
    std::optional<int> backlog = std::nullopt;
};

// A socket bound to the loopback address at `port` (0: a free one the
// system picks); none when it cannot be bound (or made to listen).
std::optional<UniqueFd> bound_loopback_socket(std::uint16_t port, LoopbackOptions options = {});

// The port a bound socket has.
std::uint16_t bound_port(int socket);

// A connection to the loopback address of `family` at `port`; none when it
// is refused. Reads on it give up after `read_limit_seconds` (0: never).
std::optional<UniqueFd> loopback_connection(std::uint16_t port, int family = AF_INET, int read_limit_seconds = 0);

// Waits up to `wait` for a connection on a listening socket; none when none
// came (or accepting it failed).
std::optional<UniqueFd> accept_connection(int listener, std::chrono::milliseconds wait);

// Waits up to `wait` for bytes on a connected socket and appends what came to
// `data`. False once the other side has closed or reading failed.
bool receive_some(int socket, std::string& data, std::chrono::milliseconds wait);

// Sends all of `bytes` on a connected socket; stops quietly at the first
// failure (the other side may have gone).
void send_all(int socket, std::string_view bytes);

// True when a socket can be bound to ::1 on this machine.
bool has_ipv6_loopback();

} // namespace mirtel::support::test_fixtures
