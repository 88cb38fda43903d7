// The settle watch reads 1440 × 9 pixels and nothing more, so a thumbnail
// must stay in microseconds whatever the screen size.

#include "mirtel/session/screen_thumbnail.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using mirtel::session::Screenshot;
using mirtel::session::ScreenThumbnail;

Screenshot varied_screenshot(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    // The i / 4099 term keeps rows from being identical. Both benchmarked widths give rows of a
    // multiple of 256 bytes (5120 * 4 = 80 * 256), after which i * 7 alone repeats.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    return Screenshot{.pixels = mirtel::session::share_pixels(std::move(pixels)),
                      .width = width,
                      .height = height,
                      .scale_factor = 2.0};
}

void thumbnail_of_screenshot(benchmark::State& state) {
    // Built once, before the timed loop, so filling the pixels does not count towards the result.
    Screenshot const screenshot =
        varied_screenshot(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenThumbnail::of(screenshot));
}

// Arguments are width, then height. The first size has about seven times the pixels of the second,
// so a cost that grows with the screen shows up between the two.
BENCHMARK(thumbnail_of_screenshot)->Args({5120, 2880})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace
