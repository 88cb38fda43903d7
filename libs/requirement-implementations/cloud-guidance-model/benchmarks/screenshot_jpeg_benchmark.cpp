// Each screenshot_jpeg case stands beside a bare libturbojpeg encode of an
// RGB image of its JPEG's size: scaling, dropping alpha and encoding together
// should stay within two times the bare encode. The scaling runs on a few
// threads while the encoder takes its first rows, so both are timed on the
// wall clock; on a machine busy with other work the threads wait for a core
// and the figures say little. The same screenshots in the X server's own
// layout (what the screen capturer hands over) should cost the same.

#include "mirtel/cloud_guidance_model/screenshot_jpeg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <turbojpeg.h>

namespace {

using mirtel::session::Screenshot;

// Something like a desktop, as JPEG speed depends on the content: flat
// panels in a few colours, a gradient, and rows of fine text-like detail.
std::vector<std::uint8_t> desktop_like_pixels(std::uint32_t width, std::uint32_t height, std::size_t channels) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * channels);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(std::size_t{y} * width + x) * channels];
            std::uint32_t const panel = (x / 300 + y / 200) % 4;
            bool const glyph = (y % 24) < 14 && ((x * 7 + y * 13) % 23) < 4 && (x / 300) % 2 == 0;
            std::uint8_t const shade = static_cast<std::uint8_t>(200 + panel * 15 - (y * 40) / height);
            pixel[0] = glyph ? 30 : shade;
            pixel[1] = glyph ? 30 : static_cast<std::uint8_t>(shade - panel * 20);
            pixel[2] = glyph ? 40 : static_cast<std::uint8_t>(shade - (x * 60) / width);
            if (channels == 4)
                pixel[3] = 255;
        }
    }
    return pixels;
}

void encode_screenshots(benchmark::State& state, mirtel::session::PixelOrder order) {
    auto const width = static_cast<std::uint32_t>(state.range(0));
    auto const height = static_cast<std::uint32_t>(state.range(1));
    std::vector<std::uint8_t> pixels = desktop_like_pixels(width, height, 4);
    if (order == mirtel::session::PixelOrder::Bgrx)
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            std::swap(pixels[i], pixels[i + 2]);
    Screenshot const screenshot{.pixels = mirtel::session::share_pixels(std::move(pixels)),
                                .width = width,
                                .height = height,
                                .scale_factor = static_cast<double>(state.range(2)),
                                .order = order};
    for (auto _ : state) {
        auto jpeg = mirtel::cloud_guidance_model::screenshot_jpeg(screenshot);
        if (!jpeg)
            state.SkipWithError(jpeg.error().c_str());
        benchmark::DoNotOptimize(jpeg);
    }
}

void screenshot_jpeg(benchmark::State& state) {
    encode_screenshots(state, mirtel::session::PixelOrder::Rgba);
}

void screenshot_jpeg_in_server_layout(benchmark::State& state) {
    encode_screenshots(state, mirtel::session::PixelOrder::Bgrx);
}

void bare_jpeg_encode(benchmark::State& state) {
    auto const width = static_cast<int>(state.range(0));
    auto const height = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> const rgb =
        desktop_like_pixels(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3);
    for (auto _ : state) {
        tjhandle const compressor = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long jpeg_size = 0;
        if (tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &jpeg_size, TJSAMP_420, 80, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(compressor));
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
        tjDestroy(compressor);
    }
}

// Screenshot width, height and scale factor; the JPEGs are 1512 × 982,
// 1920 × 1080, 1920 × 1080 and (without any scaling) 1920 × 1080.
BENCHMARK(screenshot_jpeg)
    ->Args({3024, 1964, 2})
    ->Args({3840, 2160, 1})
    ->Args({5120, 2880, 2})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(screenshot_jpeg_in_server_layout)
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bare_jpeg_encode)->Args({1512, 982})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
