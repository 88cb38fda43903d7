#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "x11_capture.h"

#include "mirtel/support/detached_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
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
    // Set with `answer`, for a caller that looks for it without the lock.
    std::atomic<bool> answered = false;
};

// The capturer's current worker, which a releaser reaches from another
// thread: the session thread replaces a worker it gave up.
struct WorkerSlot {
    std::mutex mutex;
    std::shared_ptr<CaptureWorker> worker;
};

namespace {

constexpr char const* no_screenshot_in_time = "the X server gave no screenshot in time";

using Clock = std::chrono::steady_clock;

// How long the session thread looks for the answer, giving way to other
// threads, before it goes to sleep on it. A thread put to sleep and woken
// again costs up to a tenth of a millisecond on a busy machine, a quarter
// of the server's read of a screen of 1920 × 1080 pixels (0.4 ms): looking
// for as long as the read of a large screen takes (3 ms at 3840 × 2160)
// spares that, for a few milliseconds of one core a capture. A slower
// capture (a screen of 7680 × 4320, a server under load) is waited for
// asleep.
constexpr std::chrono::milliseconds look_before_sleeping{5};

void look_for_answer(CaptureWorker const& worker, Clock::time_point deadline) {
    for (auto const until = std::min(Clock::now() + look_before_sleeping, deadline);
         !worker.answered && Clock::now() < until;)
        std::this_thread::yield();
}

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
            worker->answered = true;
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
    auto const deadline = Clock::now() + time_limit_;
    std::unique_lock lock(worker->mutex);
    worker->answer.reset();
    worker->answered = false;
    worker->asked = true;
    worker->changed.notify_all();
    lock.unlock();
    look_for_answer(*worker, deadline);
    lock.lock();
    if (!worker->changed.wait_until(lock, deadline, [&] { return worker->answer.has_value(); })) {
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
