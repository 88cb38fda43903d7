/*
 * Keeps at most one redraw time: after_frame replaces it, wait_time tells how long is left, and
 * take_due reports it once and clears it.
 */
#include "mirtel/ui/redraw_timer.h"

#include <algorithm>

namespace mirtel::ui {

void RedrawTimer::after_frame(Clock::time_point now, Delay delay) {
    ++generation_;
    due_.reset();
    if (delay == no_redraw)
        return;
    delay = std::max(delay, shortest_delay);
    // A delay beyond what the clock can hold sets no timer.
    if (delay > Clock::time_point::max() - now)
        return;
    due_ = now + delay;
}

std::optional<RedrawTimer::Delay> RedrawTimer::wait_time(Clock::time_point now) const {
    if (!due_)
        return std::nullopt;
    // A time already past gives zero, so the wait is not negative.
    return std::max(Delay::zero(), std::chrono::duration_cast<Delay>(*due_ - now));
}

bool RedrawTimer::take_due(Clock::time_point now) {
    if (!due_ || now < *due_)
        return false;
    due_.reset();
    return true;
}

} // namespace mirtel::ui
