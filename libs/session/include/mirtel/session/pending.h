#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/support/channel.h"
#include "mirtel/support/detached_thread.h"
#include "mirtel/support/result.h"

#include <optional>
#include <thread>
#include <utility>

namespace mirtel::session {

// Why Pending::try_receive() gave no value.
enum class PendingStatus {
    Empty, // the worker is still running
    Lost,  // the worker ended without delivering a value
};

template <class T>
using PendingPoll = support::Expected<T, PendingStatus>;

// A value that a worker thread delivers later: the receiving end of a
// one-shot channel whose sending end belongs to the worker. Polled without
// blocking on the session thread. Destroying it never waits: the worker runs
// to its end and its delivery is dropped.
template <class T>
class Pending {
public:
    // A Pending whose value is already there: the first poll gives it, every
    // later one Lost.
    static Pending ready(T value) {
        auto [sender, receiver] = support::make_channel<T>();
        sender.send(std::move(value));
        return Pending(std::move(receiver));
    }

    // Runs `work` (a callable returning T) on a new detached thread and
    // delivers its result. The callable, with everything it holds, is
    // destroyed before the value is delivered, so a poller that has the value
    // (or has moved on) holds nothing of what the work used. A worker that
    // throws, or a thread that cannot be started, ends without a value, which
    // the poll reports as Lost.
    template <class Work>
    static Pending spawn(Work work) {
        auto [sender, receiver] = support::make_channel<T>();
        // Without a thread the sender goes with the callable, unsent, so the
        // poll says Lost: nothing is left to report here.
        (void)support::start_detached_thread(
            [sender = std::move(sender), work = std::optional<Work>(std::move(work))]() mutable {
                T value = (*work)();
                work.reset();
                sender.send(std::move(value));
            });
        return Pending(std::move(receiver));
    }

    // A value decided now and delivered after `delay`: at once for no delay,
    // otherwise by a worker that sleeps first.
    static Pending after(Duration delay, T value) {
        if (delay <= Duration::zero())
            return ready(std::move(value));
        return spawn([value = std::move(value), delay]() mutable {
            std::this_thread::sleep_for(delay);
            return std::move(value);
        });
    }

    // After the value has been taken every poll gives Lost, also while the
    // worker thread has not yet let go of its sending end.
    PendingPoll<T> try_receive() {
        if (delivered_)
            return std::unexpected(PendingStatus::Lost);
        auto received = receiver_.try_receive();
        if (received) {
            delivered_ = true;
            return std::move(*received);
        }
        return std::unexpected(received.error() == support::ReceiveStatus::Empty ? PendingStatus::Empty
                                                                                 : PendingStatus::Lost);
    }

private:
    explicit Pending(support::Receiver<T> receiver) : receiver_(std::move(receiver)) {}

    support::Receiver<T> receiver_;
    bool delivered_ = false;
};

} // namespace mirtel::session
