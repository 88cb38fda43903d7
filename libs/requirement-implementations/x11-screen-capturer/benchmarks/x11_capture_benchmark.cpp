// A full-screen capture, all of what the session waits for and gets (the
// monitor lookup, the shared-memory read, whatever conversion the screen's
// layout needs, the screenshot's hand-over from the worker thread, and the
// screenshot dropped again, as the session drops it), beside the bare
// XShmGetImage of the same area: the capture should stay within 1.5 times
// the bare read. Both depend on the machine's load: compare them within one
// run.

#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "private_x_server.h"

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        auto screenshot = capturer.capture();
        if (!screenshot) {
            state.SkipWithError(screenshot.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(screenshot);
    }
}

void bare_shm_get_image(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    ::Display* const display = XOpenDisplay(nullptr);
    int const screen = DefaultScreen(display);
    auto const width = static_cast<unsigned int>(state.range(0));
    auto const height = static_cast<unsigned int>(state.range(1));
    XShmSegmentInfo segment{};
    XImage* const image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                          ZPixmap, nullptr, &segment, width, height);
    segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    for (auto _ : state) {
        if (!XShmGetImage(display, DefaultRootWindow(display), image, 0, 0, AllPlanes)) {
            state.SkipWithError("XShmGetImage failed");
            break;
        }
        benchmark::DoNotOptimize(image->data[0]);
    }
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    XCloseDisplay(display);
}

// Each capture right beside its bare read, so that both see the same load.
BENCHMARK(x11_capture)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(x11_capture)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_shm_get_image)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
