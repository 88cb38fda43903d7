#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>

#include <cerrno>

namespace mirtel::support::test_fixtures {

namespace {

// A socket address on the loopback of `family`.
struct LoopbackAddress {
    LoopbackAddress(int family, std::uint16_t port) {
        if (family == AF_INET6) {
            auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
            ipv6.sin6_family = AF_INET6;
            ipv6.sin6_port = htons(port);
            ipv6.sin6_addr = in6addr_loopback;
            length = sizeof ipv6;
        } else {
            auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
            ipv4.sin_family = AF_INET;
            ipv4.sin_port = htons(port);
            ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof ipv4;
        }
    }
    sockaddr const* get() const { return reinterpret_cast<sockaddr const*>(&storage); }

    // Large and aligned enough for either family. Zeroing it leaves the fields the constructor
    // does not set, such as the IPv6 scope, at 0.
    sockaddr_storage storage{};
    // The size of the chosen family's own structure, which bind and connect are given in place of
    // the size of the storage.
    socklen_t length = 0;
};

} // namespace

std::optional<UniqueFd> bound_loopback_socket(std::uint16_t port, LoopbackOptions options) {
    UniqueFd socket_fd(socket(options.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd)
        return std::nullopt;
    // Both options below influence bind, so they have to be set before it.
    int const on = 1;
    if (options.reuse_address)
        setsockopt(socket_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (options.family == AF_INET6)
        setsockopt(socket_fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    LoopbackAddress const address(options.family, port);
    if (bind(socket_fd.get(), address.get(), address.length) != 0)
        return std::nullopt;
    // The test is for a backlog being present, so a backlog of 0 still makes the socket listen.
    if (options.backlog && listen(socket_fd.get(), *options.backlog) != 0)
        return std::nullopt;
    return socket_fd;
}

std::uint16_t bound_port(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // 0 stands for failure here; no socket that is bound to a port reports it.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 const&>(address).sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in const&>(address).sin_port);
}

std::optional<UniqueFd> loopback_connection(std::uint16_t port, int family, int read_limit_seconds) {
    UniqueFd socket_fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd)
        return std::nullopt;
    if (read_limit_seconds > 0) {
        timeval const read_limit{read_limit_seconds, 0};
        setsockopt(socket_fd.get(), SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit);
    }
    LoopbackAddress const address(family, port);
    if (connect(socket_fd.get(), address.get(), address.length) != 0)
        return std::nullopt;
    return socket_fd;
}

std::optional<UniqueFd> accept_connection(int listener, std::chrono::milliseconds wait) {
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
        return std::nullopt;
    UniqueFd connection(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection)
        return std::nullopt;
    return connection;
}

bool receive_some(int socket, std::string& data, std::chrono::milliseconds wait) {
    pollfd ready{socket, POLLIN, 0};
    // Running out of time is not the end of the stream: the result is true with data unchanged, so
    // a caller can ask again.
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
        return true;
    char buffer[65536];
    // One call takes at most 65536 bytes, so a longer message needs several calls.
    ssize_t const received = recv(socket, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR)
        return true;
    // recv gives 0 once the other side has closed in order.
    if (received <= 0)
        return false;
    data.append(buffer, static_cast<std::size_t>(received));
    return true;
}

void send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // by default end the test process. A send may take only part: if 4 of 10 bytes go out, the
        // loop comes back with the other 6.
        ssize_t const sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool has_ipv6_loopback() {
    UniqueFd const probe(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the system choose, so a port already in use cannot make IPv6 look absent.
    LoopbackAddress const address(AF_INET6, 0);
    return probe && bind(probe.get(), address.get(), address.length) == 0;
}

} // namespace mirtel::support::test_fixtures
