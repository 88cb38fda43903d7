#pragma once

#include "mirtel/session/pending.h"

#include <chrono>
#include <thread>

namespace mirtel::session::test_support {

// Polls until the worker has delivered or ended, as the session would tick
// after tick. Gives Empty only if the worker is still running after a minute,
// so a hung worker fails the test instead of hanging it.
template <class T>
PendingPoll<T> wait_for(Pending<T>& pending) {
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        PendingPoll<T> poll = pending.try_receive();
        if (poll || poll.error() != PendingStatus::Empty || std::chrono::steady_clock::now() > give_up)
            return poll;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace mirtel::session::test_support
