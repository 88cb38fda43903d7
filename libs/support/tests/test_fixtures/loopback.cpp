#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace mirtel::support::test_fixtures {

namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

std::optional<UniqueFd> bound_loopback_socket(std::uint16_t port, LoopbackOptions options) {
    UniqueFd socket_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd)
        return std::nullopt;
    if (options.reuse_address) {
        int const reuse = 1;
        setsockopt(socket_fd.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    sockaddr_in const address = loopback_address(port);
    if (bind(socket_fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return std::nullopt;
    if (options.backlog && listen(socket_fd.get(), *options.backlog) != 0)
        return std::nullopt;
    return socket_fd;
}

std::uint16_t bound_port(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

std::optional<UniqueFd> loopback_connection(std::uint16_t port) {
    UniqueFd socket_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd)
        return std::nullopt;
    sockaddr_in const address = loopback_address(port);
    if (connect(socket_fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return std::nullopt;
    return socket_fd;
}

} // namespace mirtel::support::test_fixtures
