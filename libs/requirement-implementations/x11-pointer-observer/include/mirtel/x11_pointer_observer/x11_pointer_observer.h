#pragma once

#include "mirtel/primary_display/primary_display.h"
#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/x11/display.h"

#include <cstdint>

namespace mirtel::x11_pointer_observer {

// Reads the pointer and the left button from the X server, in pixels of the
// primary display found at start-up (a later change of the monitors is not
// followed). Made on the main thread; from then on called only on the
// session thread, through its own connection, opened at the first reading.
class X11PointerObserver final : public session::PointerObserver {
public:
    explicit X11PointerObserver(primary_display::PrimaryDisplay const& display);

    // Neither rounded nor clamped: a pointer on another monitor may lie at
    // negative coordinates or beyond the primary display's size.
    session::RequirementResult<session::PointerSample> pointer() override;

private:
    std::int32_t origin_x_;
    std::int32_t origin_y_;
    // Before the connection, which may set it as it closes.
    bool lost_ = false;
    x11::DisplayConnection display_;
};

} // namespace mirtel::x11_pointer_observer
