/*
 * Measures the time since construction on the steady clock, which changes to the system's date do
 * not affect.
 */
#include "mirtel/system_clock/system_clock.h"

namespace mirtel::system_clock {

SystemClock::SystemClock() : created_(std::chrono::steady_clock::now()) {}

session::Duration SystemClock::now() {
    return std::chrono::duration_cast<session::Duration>(std::chrono::steady_clock::now() - created_);
}

} // namespace mirtel::system_clock
