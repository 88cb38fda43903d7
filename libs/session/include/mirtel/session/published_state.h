#pragma once

#include "mirtel/session/state.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mirtel::session {

// The latest State, shared between the session thread (which publishes) and
// the user interface (which copies it out once per frame). Copies of the
// handle refer to the same state. The state and the listener have a lock
// each, and no operation holds both.
class PublishedState {
public:
    explicit PublishedState(State initial);

    // A copy of the current state; holds the lock only for the copy.
    State current() const;

    // Replaces the state, then calls the listener (if any) on this thread, so
    // the listener already sees the new state through current(). The
    // listener must return quickly and must not call publish or set_listener.
    void publish(State state) const;

    // Replaces the listener; the previous one is destroyed here. Waits while
    // a listener is running.
    void set_listener(std::function<void()> listener) const;

private:
    struct Shared {
        mutable std::mutex state_mutex;
        State state;
        std::mutex listener_mutex;
        std::function<void()> listener;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace mirtel::session
