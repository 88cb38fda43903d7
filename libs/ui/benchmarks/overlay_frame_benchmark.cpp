// The CPU time of one frame of the overlay window at 1920 x 1080 on Xvfb
// (Mesa llvmpipe), and of a whole helper frame (the overlay and the panel
// window), each beside a bare frame of the same windows that only clears and
// presents them. Run by tools/benchmark.

#include "private_x_server.h"
#include "scene_runner.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirtel;
namespace phase = session::phase;

// SkipWithError marks the benchmark as failed but does not leave the function, so the caller has
// to return when it gets null.
std::unique_ptr<x11::test_fixtures::PrivateXServer> start_server(benchmark::State& state) {
    auto server = x11::test_fixtures::PrivateXServer::start();
    if (!server)
        state.SkipWithError(server.error().c_str());
    return server ? std::move(*server) : nullptr;
}

// The same texts, target and step number as the English click step in sample_phases.cpp.
session::State click_step() {
    phase::ClickStep step;
    step.step.instruction = "Click \"Scan\"";
    step.step.detail = "The button is at the top of the scanner window.";
    step.step.target = {700, 420, 120, 44};
    step.step_number = 2;
    return {step, session::SpeechState::Speaking};
}

// Which windows a measured frame paints, and whether with the scene or bare. The difference
// between a kind and its bare counterpart is the cost of the scene itself.
enum class Frame {
    BareOverlay,
    Overlay,
    BareHelper,
    Helper
};

// Starts a server and a scene of its own for each run, settles the scene, then times one frame of
// `kind` per iteration. The server is declared before the runner and so outlives it.
void run_frames(benchmark::State& state, session::State shown, Frame kind) {
    auto const server = start_server(state);
    if (!server)
        return;
    session::PublishedState const published(std::move(shown));
    auto runner = ui::tools::SceneRunner::start(published, configuration::Language::English);
    if (!runner) {
        state.SkipWithError(runner.error().c_str());
        return;
    }
    ui::tools::SceneRunner& r = **runner;
    // Settle the fade and the layout first: every measured frame is alike.
    double time = 0.0;
    // About 90 full frames at 30 a second, run before the timed loop and so not measured, even for
    // the bare kinds.
    for (; time < 3.0; time += 1.0 / 30.0)
        (void)r.run_frame(time);
    for (auto _ : state) {
        // Scene time continues from the settling frames in steps of 1/30 s, however long a frame
        // really takes, so the animations never jump back.
        time += 1.0 / 30.0;
        switch (kind) {
        // The callback draws nothing and asks for no redraw, which leaves only the window's own
        // work in paint().
        case Frame::BareOverlay: r.overlay().paint(r.gpu(), time, [] { return ui::no_redraw; }); break;
        // DoNotOptimize keeps the compiler from discarding the frame's result as unused.
        case Frame::Overlay: benchmark::DoNotOptimize(r.run_overlay_frame(time)); break;
        case Frame::BareHelper:
            r.overlay().paint(r.gpu(), time, [] { return ui::no_redraw; });
            r.panel().paint(r.gpu(), time, [] { return ui::no_redraw; });
            break;
        case Frame::Helper: benchmark::DoNotOptimize(r.run_frame(time)); break;
        }
    }
}

session::State thinking() {
    return {phase::Thinking{"scan a letter"}, session::SpeechState::Silent};
}

// The bare frames need a state too, because the settling frames draw it.
void bare_overlay_frame(benchmark::State& state) {
    run_frames(state, thinking(), Frame::BareOverlay);
}
void thinking_overlay_frame(benchmark::State& state) {
    run_frames(state, thinking(), Frame::Overlay);
}
void click_step_overlay_frame(benchmark::State& state) {
    run_frames(state, click_step(), Frame::Overlay);
}
void bare_helper_frame(benchmark::State& state) {
    run_frames(state, thinking(), Frame::BareHelper);
}
void thinking_helper_frame(benchmark::State& state) {
    run_frames(state, thinking(), Frame::Helper);
}
void click_step_helper_frame(benchmark::State& state) {
    run_frames(state, click_step(), Frame::Helper);
}

// Counts the CPU time of all threads in this process, not only the main one: llvmpipe rasterizes
// on worker threads, whose work would otherwise be missing from the figures.
BENCHMARK(bare_overlay_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thinking_overlay_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(click_step_overlay_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bare_helper_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thinking_helper_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(click_step_helper_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
