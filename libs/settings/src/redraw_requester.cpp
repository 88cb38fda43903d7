/*
 * A request racing disconnect() either finishes first or finds no callback.
 */
#include "redraw_requester.h"

#include <utility>

namespace mirtel::settings {

RedrawRequester::RedrawRequester(std::function<void()> wake) : wake_(std::move(wake)) {}

void RedrawRequester::request() const {
    std::lock_guard const lock(mutex_);
    if (wake_)
        wake_();
}

void RedrawRequester::disconnect() {
    // Declared before the lock, so the callback is destroyed after unlocking.
    std::function<void()> gone;
    std::lock_guard const lock(mutex_);
    gone.swap(wake_);
}

} // namespace mirtel::settings
