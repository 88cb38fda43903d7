#pragma once

#include "mirtel/support/unique_fd.h"

#include <cstdint>
#include <optional>

// TCP sockets on 127.0.0.1 for tests that play a server, a client or another
// program holding a port.
namespace mirtel::support::test_fixtures {

struct LoopbackOptions {
    // SO_REUSEADDR, as a listener that must rebind soon sets it.
    bool reuse_address = false;
    // Listen with this backlog; none leaves the socket only bound.
    std::optional<int> backlog = std::nullopt;
};

// A socket bound to 127.0.0.1 at `port` (0: a free one the system picks);
// none when it cannot be bound (or made to listen).
std::optional<UniqueFd> bound_loopback_socket(std::uint16_t port, LoopbackOptions options = {});

// The port a bound socket has.
std::uint16_t bound_port(int socket);

// A connection to 127.0.0.1 at `port`; none when it is refused.
std::optional<UniqueFd> loopback_connection(std::uint16_t port);

} // namespace mirtel::support::test_fixtures
