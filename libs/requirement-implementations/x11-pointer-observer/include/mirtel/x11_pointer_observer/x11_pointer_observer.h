#pragma once

#include "mirtel/session/requirement_interfaces.h"

#include <memory>

namespace mirtel::x11_pointer_observer {

// Reads the pointer and the left button from the X server, in pixels of the
// primary area as it is at each reading (x11::primary_area, the capturer's
// and the overlay's too).
//
// Made on the main thread; from then on called only on the session thread,
// through its own connection, opened at the first reading and again at the
// first after the server went away.
class X11PointerObserver final : public session::PointerObserver {
public:
    X11PointerObserver();
    ~X11PointerObserver() override;
    X11PointerObserver(X11PointerObserver const&) = delete;
    X11PointerObserver& operator=(X11PointerObserver const&) = delete;

    // Neither rounded nor clamped: a pointer on another monitor may lie at
    // negative coordinates or beyond the primary area's size.
    session::RequirementResult<session::PointerSample> pointer() override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace mirtel::x11_pointer_observer
