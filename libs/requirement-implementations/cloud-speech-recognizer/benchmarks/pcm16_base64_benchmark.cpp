// A recording of the longest listening time (30 s) at a usual device rate,
// resampled and encoded for the service in one go.

#include "mirtel/cloud_speech_recognizer/pcm16_base64.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void pcm16_base64_of_30_s_at_48000_hz(benchmark::State& state) {
    constexpr std::uint32_t rate = 48000;
    std::vector<float> samples(30 * rate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0575f);
    mirtel::session::RecordedAudio const audio{std::move(samples), rate};
    for (auto _ : state)
        benchmark::DoNotOptimize(mirtel::cloud_speech_recognizer::pcm16_base64(audio, 16000));
}

BENCHMARK(pcm16_base64_of_30_s_at_48000_hz)->Unit(benchmark::kMillisecond);

} // namespace
