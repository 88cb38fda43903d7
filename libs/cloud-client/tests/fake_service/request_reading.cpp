/*
 * Opens the listening socket for the fake servers and cuts whole requests out of a byte buffer
 * that fills in pieces. The end of a body is known from its Content-Length alone.
 */
#include "request_reading.h"

#include "loopback.h"

#include <sys/socket.h>

#include <cstdlib>
#include <stdexcept>

namespace mirtel::cloud_client::fake_service {

namespace {

// The Content-Length of a request head; 0 without one.
std::size_t content_length(std::string_view head) {
    for (std::size_t start = head.find("\r\n"); start != std::string_view::npos;) {
        start += 2;
        std::size_t const end = head.find("\r\n", start);
        std::string line(head.substr(start, end - start));
        for (char& c : line)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The name is 15 characters with its colon; strtoull skips the blank after it, so
        // "content-length: 12" gives 12.
        if (line.starts_with("content-length:"))
            return std::strtoull(line.c_str() + 15, nullptr, 10);
        start = end;
    }
    return 0;
}

} // namespace

support::UniqueFd listen_on_loopback(std::string_view server) {
    std::optional<support::UniqueFd> listener =
        support::test_fixtures::bound_loopback_socket(0, {.backlog = SOMAXCONN});
    if (!listener)
        throw std::runtime_error(std::string(server) + " cannot listen on 127.0.0.1");
    return std::move(*listener);
}

std::optional<RequestText> take_request(std::string& received) {
    std::size_t const head_end = received.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return std::nullopt;
    std::size_t const length = content_length(std::string_view(received).substr(0, head_end));
    // After the head come 4 bytes of line ends, then as much of the body as has arrived.
    if (received.size() - (head_end + 4) < length)
        return std::nullopt;
    RequestText request{received.substr(0, head_end), received.substr(head_end + 4, length)};
    // Bytes past the body belong to the next request on a kept connection and stay in the buffer.
    received.erase(0, head_end + 4 + length);
    return request;
}

} // namespace mirtel::cloud_client::fake_service
