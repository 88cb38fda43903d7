#pragma once

#include "mirtel/x11/connection.h"

#include <optional>
#include <string>

namespace mirtel::x11 {

// A protocol error as Xlib reports it.
struct ProtocolError {
    unsigned char error_code = 0;
    unsigned char request_code = 0;
    unsigned char minor_code = 0;
};

// Catches the protocol errors of one connection on this thread while it
// lives, instead of writing them to standard error. Requests are
// asynchronous: call sync() (or any round trip) before asking what failed.
// Traps nest, for one connection or several: an error goes to the innermost
// of this thread's traps for the connection it came on, and to no other
// (not to a trap of another connection set inside it, nor to an outer trap
// of the same connection). Each trap keeps the first error it is given.
class ErrorTrap {
public:
    explicit ErrorTrap(XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(ErrorTrap const&) = delete;
    ErrorTrap& operator=(ErrorTrap const&) = delete;

    // Waits for every request sent so far to be answered, then gives the
    // first error caught, if any.
    std::optional<ProtocolError> sync();

    // The first error caught so far, without a round trip.
    std::optional<ProtocolError> const& first_error() const { return first_error_; }

    // For the error handler: records `error` in the innermost trap for
    // `display` on this thread; false when there is none.
    static bool catch_error(XDisplay* display, ProtocolError const& error);

private:
    XDisplay* display_;
    ErrorTrap* outer_;
    std::optional<ProtocolError> first_error_;
};

// A short text for an error, as X names it ("BadAccess (request 33)").
std::string describe(XDisplay* display, ProtocolError const& error);

} // namespace mirtel::x11
