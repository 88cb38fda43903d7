#include "loopback_listener.h"

#include "mirtel/support/os_error.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mirtel::cloud_client {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t read_size = 1024;
constexpr std::size_t request_size_limit = 16384;

// Milliseconds left until `deadline` for poll(), rounded up so that a wait
// never ends just before it; 0 once it has passed.
int poll_milliseconds_until(Clock::time_point deadline) {
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_until_ready(int fd, short events, Clock::time_point deadline) {
    while (true) {
        int const wait = poll_milliseconds_until(deadline);
        if (wait == 0)
            return false;
        pollfd ready{fd, events, 0};
        int const outcome = poll(&ready, 1, wait);
        if (outcome > 0)
            return true;
        if (outcome < 0 && errno != EINTR)
            return false;
    }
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

std::optional<UniqueFd> listen_on(std::uint16_t port) {
    UniqueFd socket_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket_fd.get() < 0)
        return std::nullopt;
    // The connections of an earlier sign-in may linger in TIME_WAIT on this
    // port; they must not push this sign-in to the next port. On Linux this
    // still refuses a port that another socket listens on.
    int const reuse = 1;
    setsockopt(socket_fd.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket_fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return std::nullopt;
    if (listen(socket_fd.get(), SOMAXCONN) != 0)
        return std::nullopt;
    return socket_fd;
}

} // namespace

CallbackConnection::CallbackConnection(UniqueFd socket, std::chrono::milliseconds time_limit)
    : socket_(std::move(socket)), deadline_(Clock::now() + time_limit) {}

std::string CallbackConnection::read_request() {
    std::string data;
    while (!ends_header(data) && data.size() < request_size_limit) {
        if (!wait_until_ready(socket_.get(), POLLIN, deadline_))
            break;
        char buffer[read_size];
        ssize_t const received = recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (received <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(received));
    }
    return data;
}

void CallbackConnection::respond(std::string_view status, std::string_view body) {
    std::string answer = "HTTP/1.1 ";
    answer += status;
    answer += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\nConnection: close\r\n\r\n";
    answer += body;

    // The answer normally fits in the socket's buffer at once; the second
    // only matters when that buffer is full, and the reading may already have
    // used up the connection's deadline.
    auto const write_deadline = Clock::now() + std::chrono::seconds(1);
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
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            wait_until_ready(socket_.get(), POLLOUT, write_deadline))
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
        if (std::optional<UniqueFd> socket_fd = listen_on(port))
            return CallbackListener(std::move(*socket_fd), port);
    }
    return std::nullopt;
}

support::Result<std::optional<CallbackConnection>>
CallbackListener::accept(std::chrono::milliseconds wait, std::chrono::milliseconds connection_limit) {
    if (!wait_until_ready(socket_.get(), POLLIN, Clock::now() + wait))
        return std::nullopt;
    UniqueFd connection(accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (connection.get() >= 0)
        return CallbackConnection(std::move(connection), connection_limit);
    if (is_passing_accept_error(errno))
        return std::nullopt;
    return std::unexpected(support::os_error_text(errno));
}

} // namespace mirtel::cloud_client
