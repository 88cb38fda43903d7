#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace mirtel::ui {

// The redraw that frames ask for after a delay. Main thread only.
//
// Every frame that ends with a redraw delay supersedes the timer set before
// (a generation counter names the newest), so at most one is live; a timer
// never fires sooner than 16.667 ms after the frame that set it, even when
// the frame asked to be drawn again at once.
class RedrawTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Delay = std::chrono::nanoseconds;

    static constexpr Delay shortest_delay{16'667'000};
    // A frame whose paints want no redraw ends with this delay.
    static constexpr Delay no_redraw = Delay::max();

    // After a frame that ended at `now` wanting a redraw after `delay`.
    void after_frame(Clock::time_point now, Delay delay);

    // How long the main loop may wait for other events before the live timer
    // is due; nothing when there is no live timer.
    std::optional<Delay> wait_time(Clock::time_point now) const;

    // True when the live timer is due at `now`; it is then used up.
    bool take_due(Clock::time_point now);

    std::uint64_t generation() const { return generation_; }

private:
    std::uint64_t generation_ = 0;
    std::optional<Clock::time_point> due_;
};

} // namespace mirtel::ui
