#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace mirtel::cloud_guidance_model {

// A screenshot's pixels, four bytes each, rows of width × 4 bytes from top to
// bottom, read in place. The resize treats the bytes as four channels alike:
// it keeps the first three of each pixel in their order (red, green, blue in
// RGBA; blue, green, red in the X server's layout) and drops the fourth.
struct ScreenImage {
    std::uint8_t const* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// How many threads a resize uses by default: the cores, at most four.
unsigned default_resize_threads();

// Resizes `source` with a triangle (bilinear) filter, widened to cover every
// source pixel when shrinking, and drops the fourth channel (alpha) on the
// way: `rgb` receives width × height × 3 bytes, the channels in the
// source's order. The sizes are at least 1.
//
// Every output row depends only on the source, so rows are made in chunks
// that up to `threads` threads take in any order (the caller's among them),
// with the same bytes as from one thread. Whoever uses the rows in order
// can start on the first ones while the others are still being made.
class ParallelResize {
public:
    // Starts the helper threads at once. `source` and `rgb` must outlive the
    // resize.
    ParallelResize(ScreenImage source, std::uint32_t width, std::uint32_t height, std::uint8_t* rgb,
                   unsigned threads = default_resize_threads());
    // Waits for the helper threads, which end once no chunk is left to take.
    ~ParallelResize();
    ParallelResize(ParallelResize const&) = delete;
    ParallelResize& operator=(ParallelResize const&) = delete;

    // Waits until output row `row` (below the height) is made, making rows
    // itself meanwhile; gives the end of the run of made rows from `row` on.
    std::uint32_t rows_made_from(std::uint32_t row);

private:
    struct Work;
    std::unique_ptr<Work> work_;
    std::vector<std::jthread> helpers_; // declared last: joined first
};

// The whole resize, on up to `threads` threads; returns when it is made.
void resize_to_rgb(ScreenImage source, std::uint32_t width, std::uint32_t height, std::uint8_t* rgb,
                   unsigned threads = default_resize_threads());

} // namespace mirtel::cloud_guidance_model
