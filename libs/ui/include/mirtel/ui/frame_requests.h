#pragma once

#include "mirtel/support/result.h"
#include "mirtel/support/unique_fd.h"

#include <atomic>
#include <functional>
#include <memory>

namespace mirtel::ui {

// Frames on demand: any thread asks, the main loop runs one frame for all
// the requests made since the last frame started.
//
// The main loop polls wake_fd() for reading beside its X connection; when it
// is readable it calls run_requested_frame(). A request sets one atomic flag
// and, only when the flag was clear, wakes the loop through an eventfd, so
// any number of requests before a frame starts give that one frame, and a
// request made while a frame runs gives exactly one more.
class FrameRequests {
public:
    // The eventfd is made here; its failure is the reason given.
    static support::Result<std::unique_ptr<FrameRequests>> create();

    FrameRequests(FrameRequests const&) = delete;
    FrameRequests& operator=(FrameRequests const&) = delete;

    // Any thread: asks for one frame as soon as the main loop gets to it.
    void request();

    // Main thread: the routine a requested frame runs (the host's frame);
    // until one is set, a requested frame does nothing.
    void set_frame_routine(std::function<void()> routine);

    // The descriptor that becomes readable when a frame is requested.
    int wake_fd() const { return wake_.get(); }

    // Main thread, when wake_fd() is readable: takes the wake-up, clears the
    // flag and runs the frame routine. Does nothing when no frame is asked for.
    void run_requested_frame();

private:
    explicit FrameRequests(support::UniqueFd wake);

    support::UniqueFd wake_;
    std::atomic<bool> requested_{false};
    std::function<void()> routine_;
};

// The process's one FrameRequests, made on first use; absent (with the
// reason) when no eventfd could be made.
support::Result<FrameRequests*> main_frame_requests();

// Any thread: asks the main loop for one frame (the listener of the
// published state, the tray's wake-up, the windows' mouse events). Without
// a FrameRequests it does nothing.
void request_frame();

} // namespace mirtel::ui
