#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/requirement_interfaces.h"

#include <chrono>

namespace mirtel::system_clock {

// The session's clock: the operating system's monotonic clock, counted from
// the moment this object was made.
class SystemClock final : public session::Clock {
public:
    SystemClock();

    session::Duration now() override;

private:
    std::chrono::steady_clock::time_point created_;
};

} // namespace mirtel::system_clock
