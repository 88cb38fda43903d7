#pragma once

#include "mirtel/support/result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace mirtel::support {

// Why try_receive() or receive() gave no value.
enum class ReceiveStatus {
    Empty,        // nothing waiting, and at least one sender is still alive
    Disconnected, // nothing waiting, and every sender has been destroyed
};

namespace channel_detail {

// Everything below is guarded by `mutex`. A sender notifies `changed`
// after each value it queues and when the last sender goes, so a receiver
// that found nothing under the lock and waits on it cannot miss either.
template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

} // namespace channel_detail

template <class T>
class Receiver;

// The sending end of an unbounded first-in-first-out channel. Copies are
// further sending ends; the channel disconnects when the last one is
// destroyed. Usable from any thread; sending never blocks.
template <class T>
class Sender {
public:
    Sender(Sender const& other) : shared_(other.shared_) {
        if (shared_) {
            std::lock_guard lock(shared_->mutex);
            ++shared_->senders;
        }
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~Sender() {
        if (!shared_)
            return;
        bool last = false;
        {
            std::lock_guard lock(shared_->mutex);
            last = --shared_->senders == 0;
        }
        if (last)
            shared_->changed.notify_all();
    }

    // Queues `value` and wakes a receiver waiting in receive(). Gives false
    // (and drops the value) when the receiving end no longer exists.
    bool send(T value) const {
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->receiver_alive)
                return false;
            shared_->queue.push_back(std::move(value));
        }
        shared_->changed.notify_all();
        return true;
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// The one receiving end of a channel. Move-only; owned by one thread at a time.
template <class T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        Receiver old(std::move(*this));
        shared_ = std::move(other.shared_);
        return *this;
    }
    Receiver(Receiver const&) = delete;
    Receiver& operator=(Receiver const&) = delete;
    ~Receiver() {
        if (!shared_)
            return;
        // Values still queued are destroyed outside the lock, with the receiver.
        std::deque<T> dropped;
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
        dropped.swap(shared_->queue);
    }

    // Takes the oldest waiting value without blocking. Values sent before the
    // last sender went away are still delivered before Disconnected.
    Expected<T, ReceiveStatus> try_receive() {
        std::lock_guard lock(shared_->mutex);
        return take_oldest();
    }

    // Takes the oldest value, waiting as long as it takes for one to be
    // sent; Disconnected (never Empty) once nothing is queued and every
    // sender is gone. The thread sleeps while it waits.
    Expected<T, ReceiveStatus> receive() {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        return take_oldest();
    }

private:
    // With the lock held.
    Expected<T, ReceiveStatus> take_oldest() {
        if (!shared_->queue.empty()) {
            T value = std::move(shared_->queue.front());
            shared_->queue.pop_front();
            return value;
        }
        return std::unexpected(shared_->senders == 0 ? ReceiveStatus::Disconnected : ReceiveStatus::Empty);
    }

    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A new channel with one sending and one receiving end.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

} // namespace mirtel::support
