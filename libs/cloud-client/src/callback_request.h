#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace mirtel::cloud_client {

namespace callback_request {

// The sign-in service sent the browser back with a code.
struct Code {
    std::string code;  // percent-decoded
    std::string state; // percent-decoded

    bool operator==(Code const&) const = default;
};

// The sign-in service sent the browser back with an error.
struct Error {
    std::string error;                // percent-decoded
    std::optional<std::string> state; // percent-decoded; none when absent

    bool operator==(Error const&) const = default;
};

// Anything else that reached the callback port.
struct NotCallback {
    bool operator==(NotCallback const&) const = default;
};

} // namespace callback_request

// What one request to the sign-in callback listener means.
using CallbackRequest = std::variant<callback_request::Code, callback_request::Error, callback_request::NotCallback>;

namespace callback_request {

// Reads the request line of `request` (the text of a request as received):
// only "GET /callback?..." is a callback; the first "code", "state" and
// "error" parameters count, "error" before a code.
CallbackRequest parse(std::string_view request);

} // namespace callback_request

} // namespace mirtel::cloud_client
