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
    bool release_asked = false;
    bool given_up = false;
    std::optional<session::RequirementResult<session::Screenshot>> answer;
};

// The capturer's current worker, which a releaser reaches from another
// thread: the session thread replaces a worker it gave up.
struct WorkerSlot {
    std::mutex mutex;
    std::shared_ptr<CaptureWorker> worker;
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
// the first one and keeps (and closes on this thread) until it is given up
// or asked to let go.
void serve_captures(std::shared_ptr<CaptureWorker> const& worker) {
    std::unique_ptr<X11Capture> capture;
    for (;;) {
        bool capture_asked = false;
        bool release_asked = false;
        {
            std::unique_lock lock(worker->mutex);
            worker->changed.wait(lock, [&] { return worker->asked || worker->release_asked || worker->given_up; });
            if (worker->given_up)
                return;
            capture_asked = std::exchange(worker->asked, false);
            release_asked = std::exchange(worker->release_asked, false);
        }
        // Closing the connection lets the server drop its side of the
        // shared memory too; this side goes with the pool, or with the
        // screenshot that holds it.
        if (release_asked)
            capture.reset();
        if (!capture_asked)
            continue;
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

X11ScreenCapturer::X11ScreenCapturer(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit), worker_(std::make_shared<WorkerSlot>()) {}

X11ScreenCapturer::~X11ScreenCapturer() {
    std::lock_guard lock(worker_->mutex);
    if (worker_->worker)
        give_up(*worker_->worker);
}

std::function<void()> X11ScreenCapturer::releaser() const {
    return [slot = worker_] {
        std::shared_ptr<CaptureWorker> worker;
        {
            std::lock_guard lock(slot->mutex);
            worker = slot->worker;
        }
        if (!worker)
            return;
        {
            std::lock_guard lock(worker->mutex);
            worker->release_asked = true;
        }
        worker->changed.notify_all();
    };
}

session::RequirementResult<session::Screenshot> X11ScreenCapturer::capture() {
    std::shared_ptr<CaptureWorker> worker;
    {
        std::lock_guard slot_lock(worker_->mutex);
        if (!worker_->worker) {
            auto started = std::make_shared<CaptureWorker>();
            if (!support::start_detached_thread([started] { serve_captures(started); }))
                return std::unexpected(session::RequirementError{"screen capture: no thread can be started for it"});
            worker_->worker = std::move(started);
        }
        worker = worker_->worker;
    }
    std::unique_lock lock(worker->mutex);
    worker->answer.reset();
    worker->asked = true;
    worker->changed.notify_all();
    if (!worker->changed.wait_for(lock, time_limit_, [&] { return worker->answer.has_value(); })) {
        lock.unlock();
        give_up(*worker);
        std::lock_guard slot_lock(worker_->mutex);
        worker_->worker.reset();
        return std::unexpected(session::RequirementError{no_screenshot_in_time});
    }
    session::RequirementResult<session::Screenshot> answer = std::move(*worker->answer);
    worker->answer.reset();
    return answer;
}

} // namespace mirtel::x11_screen_capturer
