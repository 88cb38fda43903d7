/*
 * Keeps the latest state and one change listener under separate mutexes; publish() stores the
 * state first, so a listener that calls current() sees that state or a newer one.
 */
#include "mirtel/session/published_state.h"

#include <utility>

namespace mirtel::session {

PublishedState::PublishedState(State initial) : shared_(std::make_shared<Shared>()) {
    shared_->state = std::move(initial);
}

State PublishedState::current() const {
    std::lock_guard lock(shared_->state_mutex);
    return shared_->state;
}

void PublishedState::publish(State state) const {
    {
        std::lock_guard lock(shared_->state_mutex);
        shared_->state = std::move(state);
    }
    // The listener runs with this mutex held, so it must not call publish() or set_listener(),
    // which lock it again.
    std::lock_guard lock(shared_->listener_mutex);
    if (shared_->listener)
        shared_->listener();
}

void PublishedState::set_listener(std::function<void()> listener) const {
    std::lock_guard lock(shared_->listener_mutex);
    shared_->listener = std::move(listener);
}

} // namespace mirtel::session
