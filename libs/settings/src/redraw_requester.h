#pragma once

#include <functional>
#include <mutex>

namespace mirtel::settings {

// Lets a background call wake the window for a frame. Held through a
// std::shared_ptr by the window and by every call, which may outlive the
// window: once the window has disconnected it (before it goes away),
// requests do nothing.
class RedrawRequester {
public:
    // `wake` runs on the requesting thread, under the requester's lock, so it
    // never runs after disconnect() has returned.
    explicit RedrawRequester(std::function<void()> wake);

    // Any thread.
    void request() const;
    // The window's thread, before whatever `wake` touches is gone.
    void disconnect();

private:
    mutable std::mutex mutex_;
    std::function<void()> wake_; // guarded by mutex_
};

} // namespace mirtel::settings
