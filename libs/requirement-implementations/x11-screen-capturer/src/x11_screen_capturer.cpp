#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "x11_capture.h"

#include "mirtel/support/detached_thread.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace mirtel::x11_screen_capturer {

// What the session thread and the capture worker share. The worker holds it
// too, so a worker that outlives its capturer (stuck in Xlib) touches
// nothing that is gone.
struct CaptureWorker {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool given_up = false;
    std::optional<session::RequirementResult<session::Screenshot>> answer;
};

namespace {

constexpr char const* no_screenshot_in_time = "the X server gave no screenshot in time";

session::RequirementResult<session::Screenshot> capture_once(std::unique_ptr<X11Capture>& capture) {
    if (!capture) {
        support::Result<std::unique_ptr<X11Capture>> opened = X11Capture::open();
        if (!opened)
            return std::unexpected(session::RequirementError{opened.error()});
        capture = std::move(*opened);
    }
    support::Result<session::Screenshot> screenshot = capture->capture();
    if (capture->lost())
        capture.reset();
    if (!screenshot)
        return std::unexpected(session::RequirementError{screenshot.error()});
    return std::move(*screenshot);
}

// The worker thread: one capture per request, on a connection it opens at
// the first one and keeps (and closes on this thread) until it is given up.
void serve_captures(std::shared_ptr<CaptureWorker> const& worker) {
    std::unique_ptr<X11Capture> capture;
    for (;;) {
        {
            std::unique_lock lock(worker->mutex);
            worker->changed.wait(lock, [&] { return worker->asked || worker->given_up; });
            if (worker->given_up)
                return;
            worker->asked = false;
        }
        session::RequirementResult<session::Screenshot> answer = capture_once(capture);
        {
            std::lock_guard lock(worker->mutex);
            if (worker->given_up)
                return;
            worker->answer = std::move(answer);
        }
        worker->changed.notify_all();
    }
}

void give_up(CaptureWorker& worker) {
    {
        std::lock_guard lock(worker.mutex);
        worker.given_up = true;
    }
    worker.changed.notify_all();
}

} // namespace

X11ScreenCapturer::X11ScreenCapturer(std::chrono::milliseconds time_limit) : time_limit_(time_limit) {}

X11ScreenCapturer::~X11ScreenCapturer() {
    if (worker_)
        give_up(*worker_);
}

session::RequirementResult<session::Screenshot> X11ScreenCapturer::capture() {
    if (!worker_) {
        auto worker = std::make_shared<CaptureWorker>();
        if (!support::start_detached_thread([worker] { serve_captures(worker); }))
            return std::unexpected(session::RequirementError{"screen capture: no thread can be started for it"});
        worker_ = std::move(worker);
    }
    std::shared_ptr<CaptureWorker> const worker = worker_;
    std::unique_lock lock(worker->mutex);
    worker->answer.reset();
    worker->asked = true;
    worker->changed.notify_all();
    if (!worker->changed.wait_for(lock, time_limit_, [&] { return worker->answer.has_value(); })) {
        lock.unlock();
        give_up(*worker);
        worker_.reset();
        return std::unexpected(session::RequirementError{no_screenshot_in_time});
    }
    session::RequirementResult<session::Screenshot> answer = std::move(*worker->answer);
    worker->answer.reset();
    return answer;
}

} // namespace mirtel::x11_screen_capturer
