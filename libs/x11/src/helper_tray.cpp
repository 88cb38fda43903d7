#include "mirtel/x11/helper_tray.h"

#include <algorithm>

namespace mirtel::x11 {

namespace {

// Whether `time` is `since` or later, across the clock's wrap: server times
// half the clock's range apart are taken as the nearer way round.
bool at_or_after(ServerTime time, ServerTime since) {
    return static_cast<std::int32_t>(time - since) >= 0;
}

} // namespace

void HelperTray::set_icon(unsigned long window) {
    std::lock_guard const lock(mutex_);
    icon_ = window;
}

unsigned long HelperTray::icon() const {
    std::lock_guard const lock(mutex_);
    return icon_;
}

void HelperTray::menu_opened(ServerTime time) {
    std::lock_guard const lock(mutex_);
    if (count_ > 0 && !stretches_[count_ - 1].closed)
        return; // still open since earlier
    if (count_ == kept) {
        std::shift_left(stretches_.begin(), stretches_.end(), 1);
        --count_;
    }
    stretches_[count_++] = Stretch{.opened = time, .closed = std::nullopt};
}

void HelperTray::menu_closed(ServerTime time) {
    std::lock_guard const lock(mutex_);
    if (count_ > 0 && !stretches_[count_ - 1].closed)
        stretches_[count_ - 1].closed = time;
}

bool HelperTray::menu_held_pointer_at(ServerTime time) const {
    std::lock_guard const lock(mutex_);
    return std::any_of(
        stretches_.begin(), stretches_.begin() + static_cast<std::ptrdiff_t>(count_), [&](Stretch const& stretch) {
            return at_or_after(time, stretch.opened) && (!stretch.closed || at_or_after(*stretch.closed, time));
        });
}

} // namespace mirtel::x11
