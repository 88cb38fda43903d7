#pragma once

#include "mirtel/support/unique_fd.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// What the fake servers share: a listening socket and the framing of the
// HTTP/1.1 requests they receive.
namespace mirtel::cloud_client::fake_service {

// How long a server's threads wait for a socket before they look again
// whether the server is stopping.
constexpr std::chrono::milliseconds poll_interval(50);

// A socket listening on 127.0.0.1 at a port the system picks. Throws,
// naming `server`, when there is none: a test cannot go on without it.
support::UniqueFd listen_on_loopback(std::string_view server);

// One request as it came: its head (the request line and the header
// fields, without the blank line after them) and its body.
struct RequestText {
    std::string head;
    std::string body;
};

// Takes the first request off the front of `received` once the whole of it
// (its head, and the body its Content-Length announces) is there; none, and
// `received` left as it is, until then.
std::optional<RequestText> take_request(std::string& received);

} // namespace mirtel::cloud_client::fake_service
