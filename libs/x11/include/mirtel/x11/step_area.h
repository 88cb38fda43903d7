#pragma once

#include "mirtel/x11/monitors.h"

#include <mutex>
#include <optional>

namespace mirtel::x11 {

// Where the helper shows a step with a target, and so where the pointer
// counts that step's clicks from: the primary area as it was when the
// step's screenshot was taken. The primary monitor may move while a step is
// shown (a laptop docked, xrandr --setmonitor); the step stays over the
// pixels its screenshot showed, its target over the thing to click, and a
// click counts from there until the step ends. Following the new area at
// once instead would put the target over whatever lies at the same place of
// the new monitor, and a click there would tell the guidance service that
// its target was clicked.
//
// The overlay sets it on the main thread; the pointer observer reads it on
// the session thread.
class StepArea {
public:
    void set(Monitor const& area) {
        std::lock_guard const lock(mutex_);
        area_ = area;
    }

    // None until the overlay has set one.
    std::optional<Monitor> get() const {
        std::lock_guard const lock(mutex_);
        return area_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Monitor> area_;
};

} // namespace mirtel::x11
