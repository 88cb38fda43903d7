#pragma once

#include "mirtel/support/result.h"
#include "mirtel/support/unique_fd.h"

#include <atomic>
#include <memory>

namespace mirtel::ui_host {

// Frames on demand: any thread asks, the main loop runs one frame for all
// the requests made since the last frame started.
//
// The main loop polls wake_fd() for reading beside its X connection; when it
// is readable, take() tells it to run a frame. A request sets one atomic flag
// and, only when the flag was clear, wakes the loop through an eventfd, so
// any number of requests before a frame starts give that one frame, and a
// request made while a frame runs gives exactly one more.
class FrameRequests {
public:
    // The eventfd is made here; its failure is the reason given.
    static support::Result<std::shared_ptr<FrameRequests>> create();

    FrameRequests(FrameRequests const&) = delete;
    FrameRequests& operator=(FrameRequests const&) = delete;

    // Any thread: asks for one frame as soon as the main loop gets to it.
    void request();

    // The descriptor that becomes readable when a frame is requested.
    int wake_fd() const { return wake_.get(); }

    // Main thread, when wake_fd() is readable: takes the wake-up and clears
    // the flag; true when a frame is to run now.
    bool take();

private:
    explicit FrameRequests(support::UniqueFd wake);

    support::UniqueFd wake_;
    std::atomic<bool> requested_{false};
};

} // namespace mirtel::ui_host
