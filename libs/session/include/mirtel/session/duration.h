#pragma once

#include <chrono>

namespace mirtel::session {

// Every session time: exact whole nanoseconds since the session's Clock was
// made. Limits compare with whole seconds exactly (29.999 s is below 30 s).
using Duration = std::chrono::nanoseconds;

} // namespace mirtel::session
