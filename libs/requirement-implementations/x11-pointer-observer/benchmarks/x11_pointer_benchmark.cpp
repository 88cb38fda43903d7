// One reading of the pointer, as the session takes one every tick while a
// step is shown (reading the events that came since the previous one, then
// the pointer), beside a bare XQueryPointer on a connection of its own: the
// reading should stay within 1.5 times the bare query. Both depend on the
// machine's load: compare them within one run.

#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include "private_x_server.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

namespace {

using mirtel::x11::test_fixtures::PrivateXServer;

std::unique_ptr<PrivateXServer> start_server(benchmark::State& state) {
    auto server = PrivateXServer::start({.compositing = false});
    if (!server) {
        state.SkipWithError(server.error().c_str());
        return nullptr;
    }
    return std::move(*server);
}

void x11_pointer_reading(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    mirtel::x11_pointer_observer::X11PointerObserver observer;
    for (auto _ : state) {
        auto sample = observer.pointer();
        if (!sample) {
            state.SkipWithError(sample.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(sample);
    }
}

void bare_query_pointer(benchmark::State& state) {
    std::unique_ptr<PrivateXServer> const server = start_server(state);
    if (!server)
        return;
    ::Display* const display = XOpenDisplay(nullptr);
    for (auto _ : state) {
        Window root = None;
        Window child = None;
        int root_x = 0;
        int root_y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y,
                      &mask);
        benchmark::DoNotOptimize(mask);
    }
    XCloseDisplay(display);
}

BENCHMARK(x11_pointer_reading)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(bare_query_pointer)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
