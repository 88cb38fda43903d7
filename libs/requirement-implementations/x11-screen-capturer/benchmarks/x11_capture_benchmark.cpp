// A full-screen capture, all of what the session waits for and gets (a look
// at the events that may say the primary area changed, the shared-memory
// read, whatever conversion the screen's layout needs, the screenshot's
// hand-over from the worker thread, and the screenshot dropped again, as the
// session drops it), beside the bare XShmGetImage of the same area: the
// capture should stay within 1.25 times the bare read. Both start after a
// first read, which touches their fresh memory. Beside them the first
// capture after the helper came to rest, which sets up what the others
// reuse, and its bare read into memory made for it. All depend on the
// machine's load: compare them within one run.

#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "private_x_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

using mirtel::x11::test_fixtures::PrivateXServer;

std::unique_ptr<PrivateXServer> start_server(benchmark::State& state) {
    auto server = PrivateXServer::start(
        {.width = static_cast<int>(state.range(0)), .height = static_cast<int>(state.range(1)), .compositing = false});
    if (!server) {
        state.SkipWithError(server.error().c_str());
        return nullptr;
    }
    return std::move(*server);
}

void x11_capture(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    mirtel::x11_screen_capturer::X11ScreenCapturer capturer;
    if (!capturer.capture()) {
        state.SkipWithError("the first capture failed");
        return;
    }
    for (auto _ : state) {
        auto screenshot = capturer.capture();
        if (!screenshot) {
            state.SkipWithError(screenshot.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(screenshot);
    }
}

// The first capture of a request, after the helper came to rest and let its
// connection and shared memory go: a new connection, and fresh memory that
// the server fills page by page.
void x11_capture_after_rest(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    mirtel::x11_screen_capturer::X11ScreenCapturer capturer;
    std::function<void()> const come_to_rest = capturer.releaser();
    for (auto _ : state) {
        come_to_rest();
        auto screenshot = capturer.capture();
        if (!screenshot) {
            state.SkipWithError(screenshot.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(screenshot);
    }
}

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values) {
    auto const middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::ranges::nth_element(values, middle);
    return *middle;
}

// Memory shared with the server for one image of the whole screen.
class BareSegment {
public:
    BareSegment(::Display* display, unsigned int width, unsigned int height) : display_(display) {
        int const screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &segment_, width, height);
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        XShmAttach(display, &segment_);
        XSync(display, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ~BareSegment() {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    BareSegment(BareSegment const&) = delete;
    BareSegment& operator=(BareSegment const&) = delete;

    bool read_screen() {
        bool const read = XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
        benchmark::DoNotOptimize(image_->data[0]);
        return read;
    }

private:
    ::Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
};

// The bare read into the same memory each time, as a capture in a request.
void bare_shm_get_image(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    ::Display* const display = XOpenDisplay(nullptr);
    {
        BareSegment segment(display, static_cast<unsigned int>(state.range(0)),
                            static_cast<unsigned int>(state.range(1)));
        (void)segment.read_screen();
        for (auto _ : state) {
            if (!segment.read_screen()) {
                state.SkipWithError("XShmGetImage failed");
                break;
            }
        }
    }
    XCloseDisplay(display);
}

// A capture and then the bare read of the same area, by turns, each timed
// by itself: on a machine whose load comes and goes (other programs, other
// builds) both see the same load, where two benchmarks run one after the
// other may not. The median of each, in milliseconds, and their ratio.
void x11_capture_beside_bare(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    ::Display* const display = XOpenDisplay(nullptr);
    {
        mirtel::x11_screen_capturer::X11ScreenCapturer capturer;
        BareSegment segment(display, static_cast<unsigned int>(state.range(0)),
                            static_cast<unsigned int>(state.range(1)));
        (void)segment.read_screen();
        bool const first_captured = capturer.capture().has_value();
        std::vector<double> capture_times;
        std::vector<double> bare_times;
        for (auto _ : state) {
            if (!first_captured) {
                state.SkipWithError("the first capture failed");
                break;
            }
            auto const start = Clock::now();
            bool const captured = capturer.capture().has_value();
            auto const captured_at = Clock::now();
            bool const read = segment.read_screen();
            auto const read_at = Clock::now();
            if (!captured || !read) {
                state.SkipWithError(captured ? "XShmGetImage failed" : "a capture failed");
                break;
            }
            capture_times.push_back(milliseconds(captured_at - start));
            bare_times.push_back(milliseconds(read_at - captured_at));
        }
        if (!capture_times.empty()) {
            double const capture = median(capture_times);
            double const bare = median(bare_times);
            state.counters["capture_ms"] = capture;
            state.counters["bare_ms"] = bare;
            state.counters["ratio"] = capture / bare;
        }
    }
    XCloseDisplay(display);
}

// The bare read into memory made for it, as the first capture after the
// helper came to rest: the floor of that capture.
void bare_shm_get_image_into_fresh_memory(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    ::Display* const display = XOpenDisplay(nullptr);
    for (auto _ : state) {
        BareSegment segment(display, static_cast<unsigned int>(state.range(0)),
                            static_cast<unsigned int>(state.range(1)));
        if (!segment.read_screen()) {
            state.SkipWithError("XShmGetImage failed");
            break;
        }
    }
    XCloseDisplay(display);
}

// The paired runs first: Google Benchmark's CSV output takes its columns
// from the first run, and only these have counters.
BENCHMARK(x11_capture_beside_bare)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(x11_capture_beside_bare)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
// Each capture right beside its bare read, so that both see the same load.
BENCHMARK(x11_capture)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(x11_capture_after_rest)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image_into_fresh_memory)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(x11_capture)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(x11_capture_after_rest)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image_into_fresh_memory)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
