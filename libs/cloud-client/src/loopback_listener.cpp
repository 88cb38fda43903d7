#include "loopback_listener.h"

#include "mirtel/support/os_error.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace mirtel::cloud_client {

namespace {

using Clock = std::chrono::steady_clock;
using support::UniqueFd;

constexpr std::size_t read_size = 1024;
constexpr std::size_t request_size_limit = 16384;
// Connections whose requests are still arriving. Each one costs a descriptor
// until its deadline; a local program opening connections without end pushes
// out its own oldest ones instead of running the process out of descriptors.
constexpr std::size_t most_open_connections = 64;

// Milliseconds left until `deadline` for poll(), rounded up so that a wait
// never ends just before it; 0 once it has passed.
int poll_milliseconds_until(Clock::time_point deadline) {
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

bool ends_header(std::string_view data) {
    return data.size() >= 4 && data.find("\r\n\r\n") != std::string_view::npos;
}

// Errors of accept() that mean the connection went away before it was taken.
bool is_passing_accept_error(int error_number) {
    switch (error_number) {
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return error_number == EWOULDBLOCK;
    }
}

// Errors that mean the system has no IPv6 loopback, so nobody can listen
// there either.
bool means_no_ipv6(int error_number) {
    return error_number == EAFNOSUPPORT || error_number == EADDRNOTAVAIL || error_number == EPROTONOSUPPORT;
}

// A listening socket at `address`, or the errno of the failure.
support::Expected<UniqueFd, int> listen_at(sockaddr const* address, socklen_t length) {
    UniqueFd socket_fd(socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket_fd)
        return std::unexpected(errno);
    // The connections of an earlier sign-in may linger in TIME_WAIT on this
    // port; they must not push this sign-in to the next port. On Linux this
    // still refuses a port that another socket listens on.
    int const on = 1;
    setsockopt(socket_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address->sa_family == AF_INET6 && setsockopt(socket_fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
        return std::unexpected(errno);
    if (bind(socket_fd.get(), address, length) != 0 || listen(socket_fd.get(), SOMAXCONN) != 0)
        return std::unexpected(errno);
    return socket_fd;
}

// The listening sockets at `port` on 127.0.0.1 and ::1; none when either
// address is held by another socket.
std::optional<std::vector<UniqueFd>> listen_on(std::uint16_t port) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto ipv4_socket = listen_at(reinterpret_cast<sockaddr const*>(&ipv4), sizeof ipv4);
    if (!ipv4_socket)
        return std::nullopt;
    std::vector<UniqueFd> sockets;
    sockets.push_back(std::move(*ipv4_socket));

    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    ipv6.sin6_addr = in6addr_loopback;
    auto ipv6_socket = listen_at(reinterpret_cast<sockaddr const*>(&ipv6), sizeof ipv6);
    if (ipv6_socket)
        sockets.push_back(std::move(*ipv6_socket));
    else if (!means_no_ipv6(ipv6_socket.error()))
        return std::nullopt;
    return sockets;
}

} // namespace

CallbackConnection::CallbackConnection(UniqueFd socket, Clock::time_point deadline)
    : socket_(std::move(socket)), deadline_(deadline) {}

void CallbackConnection::read_arrived() {
    while (!ended_ && !ends_header(request_) && request_.size() < request_size_limit) {
        char buffer[read_size];
        ssize_t const received = recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (received > 0) {
            request_.append(buffer, static_cast<std::size_t>(received));
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        ended_ = true;
    }
}

bool CallbackConnection::is_complete(Clock::time_point now) const {
    return ended_ || ends_header(request_) || request_.size() >= request_size_limit || now >= deadline_;
}

void CallbackConnection::respond(std::string_view status, std::string_view body) {
    std::string answer = "HTTP/1.1 ";
    answer += status;
    answer += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\nConnection: close\r\n\r\n";
    answer += body;

    // The answer, under a kilobyte, fits in a fresh connection's send buffer
    // at once, so nothing waits here: waiting for a browser that does not
    // read would hold every other connection back.
    std::string_view unsent = answer;
    while (!unsent.empty()) {
        // MSG_NOSIGNAL: a browser that has already closed gives EPIPE, not a
        // SIGPIPE that would end the process.
        ssize_t const sent = send(socket_.get(), unsent.data(), unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            unsent.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        return;
    }
    shutdown(socket_.get(), SHUT_WR);
    // Closing with unread bytes resets the connection, and the browser might
    // lose the answer: take what has already arrived (a request cut short by
    // the size limit or the deadline).
    char ignored[read_size];
    for (std::size_t drained = 0; drained < 4 * request_size_limit;) {
        ssize_t const received = recv(socket_.get(), ignored, sizeof ignored, MSG_DONTWAIT);
        if (received <= 0)
            break;
        drained += static_cast<std::size_t>(received);
    }
}

std::optional<CallbackListener> CallbackListener::bind_first(std::span<std::uint16_t const> ports) {
    for (std::uint16_t const port : ports) {
        if (std::optional<std::vector<UniqueFd>> sockets = listen_on(port))
            return CallbackListener(std::move(*sockets), port);
    }
    return std::nullopt;
}

support::Result<std::optional<CallbackConnection>>
CallbackListener::next_request(Clock::time_point until, std::chrono::milliseconds connection_limit,
                               Clock::time_point connections_end) {
    for (;;) {
        auto const now = Clock::now();
        if (std::optional<CallbackConnection> complete = take_complete(now))
            return complete;
        if (now >= until)
            return std::nullopt;
        MIRTEL_TRY(wait_and_serve(until, connection_limit, connections_end));
    }
}

std::optional<CallbackConnection> CallbackListener::take_complete(Clock::time_point now) {
    auto const complete =
        std::ranges::find_if(connections_, [now](CallbackConnection const& c) { return c.is_complete(now); });
    if (complete == connections_.end())
        return std::nullopt;
    CallbackConnection connection = std::move(*complete);
    connections_.erase(complete);
    return connection;
}

// One wait for whatever happens first: a connection to accept, bytes on an
// open connection, a connection's deadline or `until`.
support::Result<void> CallbackListener::wait_and_serve(Clock::time_point until,
                                                       std::chrono::milliseconds connection_limit,
                                                       Clock::time_point connections_end) {
    std::vector<pollfd> watched;
    Clock::time_point wake = until;
    for (UniqueFd const& socket_fd : sockets_)
        watched.push_back({socket_fd.get(), POLLIN, 0});
    for (CallbackConnection const& connection : connections_) {
        watched.push_back({connection.fd(), POLLIN, 0});
        wake = std::min(wake, connection.deadline());
    }
    int const ready = poll(watched.data(), watched.size(), poll_milliseconds_until(wake));
    if (ready < 0 && errno != EINTR)
        return std::unexpected(support::os_error_text(errno));
    if (ready <= 0)
        return {};
    // Connections first: accepting adds to them.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        if (watched[sockets_.size() + i].revents != 0)
            connections_[i].read_arrived();
    }
    auto const deadline = std::min(Clock::now() + connection_limit, connections_end);
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (watched[i].revents != 0)
            MIRTEL_TRY(accept_waiting(sockets_[i].get(), deadline));
    }
    return {};
}

support::Result<void> CallbackListener::accept_waiting(int socket_fd, Clock::time_point deadline) {
    // Bounded, so that a flood of connections on one socket cannot keep the
    // others from being looked at.
    for (std::size_t accepted = 0; accepted < most_open_connections; ++accepted) {
        UniqueFd connection(accept4(socket_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) {
            if (is_passing_accept_error(errno))
                return {};
            return std::unexpected(support::os_error_text(errno));
        }
        if (connections_.size() >= most_open_connections)
            connections_.erase(connections_.begin());
        connections_.emplace_back(std::move(connection), deadline);
        // The request usually arrives together with the connection.
        connections_.back().read_arrived();
    }
    return {};
}

} // namespace mirtel::cloud_client
