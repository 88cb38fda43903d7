// The CPU time of one frame of the helper's window at 1920 x 1080 on Xvfb
// (Mesa llvmpipe), for every phase the helper shows, beside a bare frame of
// the same window: the product's own present path (a frame that draws
// nothing, cleared and presented). Run by tools/benchmark; compare each
// <phase>_overlay_frame with bare_overlay_frame of the same run.

#include "helper_windows.h"
#include "host_run.h"
#include "private_x_server.h"
#include "sample_phases.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace mirtel;

// Draws frames of `phase` (none: bare frames) once the fade and the layout
// have settled, a 30th of a second apart, as while something moves.
void run_frames(benchmark::State& state, std::string_view phase) {
    auto server = x11::test_fixtures::PrivateXServer::start();
    if (!server) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    std::optional<session::State> const shown =
        ui_host::tools::sample_state(phase.empty() ? "thinking" : phase, configuration::Language::English);
    session::PublishedState const published(*shown);
    auto run = ui_host::tools::HostRun::start(published, configuration::Language::English);
    if (!run) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    ui_host::tools::HostRun& r = **run;
    double time = 0.0;
    for (; time < 3.0; time += 1.0 / 30.0)
        (void)r.frame(time);
    for (auto _ : state) {
        time += 1.0 / 30.0;
        if (phase.empty())
            r.host->overlay().paint(time, [](ui_host::BaseLayerBuilder&) { return ui_host::no_redraw; });
        else
            benchmark::DoNotOptimize(r.frame(time));
    }
}

void register_benchmarks() {
    benchmark::RegisterBenchmark("bare_overlay_frame", [](benchmark::State& state) { run_frames(state, {}); })
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    for (std::string_view const phase : ui_host::tools::sample_phases()) {
        std::string name(phase);
        std::ranges::replace(name, '-', '_');
        benchmark::RegisterBenchmark((name + "_overlay_frame").c_str(),
                                     [phase](benchmark::State& state) { run_frames(state, phase); })
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
