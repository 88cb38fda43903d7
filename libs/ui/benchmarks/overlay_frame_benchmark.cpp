// The CPU time of one helper frame (the overlay and the panel window) at
// 1920 x 1080 on Xvfb (Mesa llvmpipe), beside a bare frame of the same
// windows that only clears and presents them. Run by tools/benchmark.

#include "private_x_server.h"
#include "scene_runner.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirtel;
namespace phase = session::phase;

std::unique_ptr<x11::test_fixtures::PrivateXServer> start_server(benchmark::State& state) {
    auto server = x11::test_fixtures::PrivateXServer::start();
    if (!server)
        state.SkipWithError(server.error().c_str());
    return server ? std::move(*server) : nullptr;
}

session::State click_step() {
    phase::ClickStep step;
    step.step.instruction = "Click \"Scan\"";
    step.step.detail = "The button is at the top of the scanner window.";
    step.step.target = {700, 420, 120, 44};
    step.step_number = 2;
    return {step, session::SpeechState::Speaking};
}

void run_frames(benchmark::State& state, session::State shown, bool bare) {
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
    for (; time < 3.0; time += 1.0 / 30.0)
        (void)r.run_frame(time);
    for (auto _ : state) {
        time += 1.0 / 30.0;
        if (bare) {
            r.overlay().paint(r.gpu(), time, [] { return ui::no_redraw; });
            r.panel().paint(r.gpu(), time, [] { return ui::no_redraw; });
        } else {
            benchmark::DoNotOptimize(r.run_frame(time));
        }
    }
}

void bare_frame(benchmark::State& state) {
    run_frames(state, {phase::Thinking{"scan a letter"}, session::SpeechState::Silent}, true);
}
void thinking_frame(benchmark::State& state) {
    run_frames(state, {phase::Thinking{"scan a letter"}, session::SpeechState::Silent}, false);
}
void click_step_frame(benchmark::State& state) {
    run_frames(state, click_step(), false);
}

BENCHMARK(bare_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thinking_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(click_step_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
