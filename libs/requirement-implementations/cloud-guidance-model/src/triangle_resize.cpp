#include "triangle_resize.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

// The filter is separable: each output row is first blended from source rows
// into one full-width row, which is then blended along the row. The weights
// depend only on the sizes, so they are worked out once per axis.
//
// Most of the time goes into reading the screenshot from memory, so the
// arithmetic is kept narrow: weights are 8-bit fixed point adding up to
// exactly 256, which keeps every sum of 8-bit values within 16 bits and lets
// one vector instruction do eight multiply-adds (the GCC and Clang vector
// types below). Rounding the weights moves a result by about one level at
// most, well below what JPEG quality 80 changes; flat areas stay exact.
namespace mirtel::cloud_guidance_model {

namespace {

constexpr int weight_bits = 8;
constexpr double weight_one = 1 << weight_bits;
constexpr std::uint16_t weight_half = 1 << (weight_bits - 1);

using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));

U16x8 widen_low_half(U8x16 bytes) {
    return std::bit_cast<U16x8>(
        __builtin_shufflevector(bytes, U8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

U16x8 widen_high_half(U8x16 bytes) {
    return std::bit_cast<U16x8>(
        __builtin_shufflevector(bytes, U8x16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// The low bytes of sixteen values that are at most 255.
U8x16 narrow(U16x8 low, U16x8 high) {
    return __builtin_shufflevector(std::bit_cast<U8x16>(low), std::bit_cast<U8x16>(high), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                   18, 20, 22, 24, 26, 28, 30);
}

U8x16 load_16_bytes(std::uint8_t const* bytes) {
    U8x16 vector;
    std::memcpy(&vector, bytes, sizeof vector);
    return vector;
}

// In the low half; loading through an integer keeps it one instruction.
U8x16 load_8_bytes(std::uint8_t const* bytes) {
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return std::bit_cast<U8x16>(U64x2{bits, 0});
}

// How one axis's output pixels are made: output i blends `taps` source pixels
// from first[i] on, with weights[i × taps + t]. Outputs with fewer source
// pixels than `taps` have zero weights beside them, so that every output has
// the same number of taps and stays within the source.
struct AxisFilter {
    std::size_t taps = 1;
    std::vector<std::uint32_t> first;
    std::vector<std::uint16_t> weights;
};

double triangle(double distance) {
    return std::max(0.0, 1.0 - std::abs(distance));
}

// The source pixels [begin, end) that have a weight for one output pixel.
struct Window {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

class TriangleWeights {
public:
    TriangleWeights(std::uint32_t source_size, std::uint32_t target_size)
        : source_size_(source_size), ratio_(static_cast<double>(source_size) / target_size),
          // When shrinking, the triangle widens so that every source pixel counts.
          width_(std::max(ratio_, 1.0)) {}

    double weight(std::uint32_t output, std::uint32_t source) const {
        return triangle((source + 0.5 - center(output)) / width_);
    }

    Window window(std::uint32_t output) const {
        auto clamped = [&](double position) {
            return static_cast<std::uint32_t>(std::clamp(position, 0.0, static_cast<double>(source_size_)));
        };
        Window window{clamped(std::floor(center(output) - width_)), clamped(std::ceil(center(output) + width_))};
        while (window.end - window.begin > 1 && weight(output, window.begin) == 0.0)
            ++window.begin;
        while (window.end - window.begin > 1 && weight(output, window.end - 1) == 0.0)
            --window.end;
        return window;
    }

private:
    double center(std::uint32_t output) const { return (output + 0.5) * ratio_; }

    std::uint32_t source_size_;
    double ratio_;
    double width_;
};

AxisFilter triangle_filter(std::uint32_t source_size, std::uint32_t target_size) {
    TriangleWeights const triangle_weights(source_size, target_size);
    std::vector<Window> windows(target_size);
    AxisFilter filter;
    for (std::uint32_t i = 0; i < target_size; ++i) {
        windows[i] = triangle_weights.window(i);
        filter.taps = std::max<std::size_t>(filter.taps, windows[i].end - windows[i].begin);
    }
    filter.first.resize(target_size);
    filter.weights.assign(target_size * filter.taps, 0);
    for (std::uint32_t i = 0; i < target_size; ++i) {
        Window const window = windows[i];
        double total = 0.0;
        for (std::uint32_t s = window.begin; s < window.end; ++s)
            total += triangle_weights.weight(i, s);
        std::uint32_t const first = std::min(window.begin, source_size - static_cast<std::uint32_t>(filter.taps));
        filter.first[i] = first;
        // Rounding the running sum, not each weight, makes the fixed-point
        // weights add up to exactly 256 without any going negative.
        double running = 0.0;
        long rounded_before = 0;
        for (std::uint32_t s = window.begin; s < window.end; ++s) {
            running += triangle_weights.weight(i, s) / total;
            long const rounded = std::lround(running * weight_one);
            filter.weights[i * filter.taps + (s - first)] = static_cast<std::uint16_t>(rounded - rounded_before);
            rounded_before = rounded;
        }
    }
    return filter;
}

// One output row's blend of source rows, full source width, all four
// channels. `tap_weights` is scratch room for one vector per tap.
void blend_rows(ScreenImage source, AxisFilter const& rows, std::uint32_t y, U16x8* tap_weights, std::uint8_t* row) {
    std::size_t const row_size = std::size_t{source.width} * 4;
    std::uint16_t const* weights = &rows.weights[y * rows.taps];
    for (std::size_t t = 0; t < rows.taps; ++t)
        tap_weights[t] = U16x8{} + weights[t];
    std::uint8_t const* first_row = source.pixels + std::size_t{rows.first[y]} * row_size;
    std::size_t j = 0;
    for (; j + 32 <= row_size; j += 32) {
        U16x8 sums[4];
        std::ranges::fill(sums, U16x8{} + weight_half);
        std::uint8_t const* source_bytes = first_row + j;
        for (std::size_t t = 0; t < rows.taps; ++t, source_bytes += row_size) {
            U8x16 const first_bytes = load_16_bytes(source_bytes);
            U8x16 const second_bytes = load_16_bytes(source_bytes + 16);
            sums[0] += widen_low_half(first_bytes) * tap_weights[t];
            sums[1] += widen_high_half(first_bytes) * tap_weights[t];
            sums[2] += widen_low_half(second_bytes) * tap_weights[t];
            sums[3] += widen_high_half(second_bytes) * tap_weights[t];
        }
        U8x16 const first_blend = narrow(sums[0] >> weight_bits, sums[1] >> weight_bits);
        U8x16 const second_blend = narrow(sums[2] >> weight_bits, sums[3] >> weight_bits);
        std::memcpy(row + j, &first_blend, 16);
        std::memcpy(row + j + 16, &second_blend, 16);
    }
    for (; j < row_size; ++j) {
        std::uint32_t sum = weight_half;
        for (std::size_t t = 0; t < rows.taps; ++t)
            sum += weights[t] * first_row[t * row_size + j];
        row[j] = static_cast<std::uint8_t>(sum >> weight_bits);
    }
}

// The horizontal weights laid out for blending two source pixels (eight
// bytes) at once: per output pixel and pair of taps, the two weights, each
// repeated over its pixel's four channels. An odd last tap is paired with a
// zero weight.
struct PairedWeights {
    std::size_t pairs = 0;
    std::vector<U16x8> weights;
};

PairedWeights paired_weights(AxisFilter const& columns, std::uint32_t width) {
    PairedWeights paired;
    paired.pairs = (columns.taps + 1) / 2;
    paired.weights.reserve(std::size_t{width} * paired.pairs);
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint16_t const* weights = &columns.weights[x * columns.taps];
        for (std::size_t p = 0; p < paired.pairs; ++p) {
            std::uint16_t const even = weights[2 * p];
            std::uint16_t const odd = 2 * p + 1 < columns.taps ? weights[2 * p + 1] : 0;
            paired.weights.push_back(U16x8{even, even, even, even, odd, odd, odd, odd});
        }
    }
    return paired;
}

// The blend along one row, alpha dropped. `row` has eight readable bytes
// beyond its last pixel for the zero-weighted partner of an odd last tap.
// A fixed number of pairs lets the compiler unroll the inner loop; 0 means
// any number.
template <std::size_t fixed_pairs>
void blend_columns(std::uint8_t const* row, AxisFilter const& columns, PairedWeights const& paired, std::uint32_t width,
                   std::uint8_t* rgb) {
    std::size_t const pairs = fixed_pairs == 0 ? paired.pairs : fixed_pairs;
    U16x8 const* weights = paired.weights.data();
    for (std::uint32_t x = 0; x < width; ++x, weights += pairs) {
        std::uint8_t const* pixels = row + std::size_t{columns.first[x]} * 4;
        U16x8 sums{};
        for (std::size_t p = 0; p < pairs; ++p)
            sums += widen_low_half(load_8_bytes(pixels + 8 * p)) * weights[p];
        U16x8 const pixel = sums + __builtin_shufflevector(sums, sums, 4, 5, 6, 7, 0, 1, 2, 3) + weight_half;
        U8x16 const bytes = narrow(pixel >> weight_bits, U16x8{});
        std::uint8_t* target = rgb + std::size_t{3} * x;
        if (x + 1 < width) {
            std::memcpy(target, &bytes, 4); // the fourth byte is overwritten by the next pixel
        } else {
            std::memcpy(target, &bytes, 3);
        }
    }
}

void blend_columns(std::uint8_t const* row, AxisFilter const& columns, PairedWeights const& paired, std::uint32_t width,
                   std::uint8_t* rgb) {
    switch (paired.pairs) {
    case 1: return blend_columns<1>(row, columns, paired, width, rgb);
    case 2: return blend_columns<2>(row, columns, paired, width, rgb);
    case 3: return blend_columns<3>(row, columns, paired, width, rgb);
    case 4: return blend_columns<4>(row, columns, paired, width, rgb);
    default: return blend_columns<0>(row, columns, paired, width, rgb);
    }
}

// Output rows [begin, end), with scratch room of their own.
void resize_rows(ScreenImage source, AxisFilter const& rows, AxisFilter const& columns, PairedWeights const& paired,
                 std::uint32_t width, std::uint32_t begin, std::uint32_t end, std::uint8_t* rgb) {
    std::vector<U16x8> tap_weights(rows.taps);
    std::vector<std::uint8_t> row(std::size_t{source.width} * 4 + 8);
    for (std::uint32_t y = begin; y < end; ++y) {
        blend_rows(source, rows, y, tap_weights.data(), row.data());
        blend_columns(row.data(), columns, paired, width, rgb + std::size_t{y} * width * 3);
    }
}

// Rows are made in chunks of this many, which any thread may take: small
// enough that a thread the system runs less often holds up the others only
// briefly, large enough that the threads rarely meet at the counter.
constexpr std::uint32_t chunk_rows = 16;

} // namespace

// What the threads of one resize share.
struct ParallelResize::Work {
    ScreenImage source;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t* rgb;
    AxisFilter columns;
    AxisFilter rows;
    PairedWeights paired;
    std::uint32_t chunks;
    std::atomic<std::uint32_t> next_chunk = 0;
    std::unique_ptr<std::atomic<bool>[]> chunk_made;

    Work(ScreenImage source_image, std::uint32_t target_width, std::uint32_t target_height, std::uint8_t* target)
        : source(source_image), width(target_width), height(target_height), rgb(target),
          columns(triangle_filter(source.width, width)), rows(triangle_filter(source.height, height)),
          paired(paired_weights(columns, width)), chunks((height + chunk_rows - 1) / chunk_rows),
          chunk_made(std::make_unique<std::atomic<bool>[]>(chunks)) {}

    // Makes the next chunk nobody has taken yet; false when there is none.
    bool make_next_chunk() {
        std::uint32_t const chunk = next_chunk++;
        if (chunk >= chunks)
            return false;
        std::uint32_t const begin = chunk * chunk_rows;
        resize_rows(source, rows, columns, paired, width, begin, std::min(begin + chunk_rows, height), rgb);
        chunk_made[chunk].store(true, std::memory_order_release);
        chunk_made[chunk].notify_all();
        return true;
    }
};

unsigned default_resize_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

ParallelResize::ParallelResize(ScreenImage source, std::uint32_t width, std::uint32_t height, std::uint8_t* rgb,
                               unsigned threads)
    : work_(std::make_unique<Work>(source, width, height, rgb)) {
    std::uint32_t const helper_count = std::min(std::max(threads, 1U), std::max(work_->chunks, 1U)) - 1;
    helpers_.reserve(helper_count);
    for (std::uint32_t i = 0; i < helper_count; ++i) {
        try {
            helpers_.emplace_back([work = work_.get()] {
                while (work->make_next_chunk()) {}
            });
        } catch (std::system_error const&) {
            break; // fewer threads share the chunks
        }
    }
}

ParallelResize::~ParallelResize() = default;

std::uint32_t ParallelResize::rows_made_from(std::uint32_t row) {
    std::uint32_t chunk = row / chunk_rows;
    // Rather than wait for the chunk another thread is making, make one of
    // the chunks after it.
    while (!work_->chunk_made[chunk].load(std::memory_order_acquire)) {
        if (!work_->make_next_chunk())
            work_->chunk_made[chunk].wait(false, std::memory_order_acquire);
    }
    while (chunk + 1 < work_->chunks && work_->chunk_made[chunk + 1].load(std::memory_order_acquire))
        ++chunk;
    return std::min((chunk + 1) * chunk_rows, work_->height);
}

void resize_to_rgb(ScreenImage source, std::uint32_t width, std::uint32_t height, std::uint8_t* rgb, unsigned threads) {
    ParallelResize resize(source, width, height, rgb, threads);
    for (std::uint32_t row = 0; row < height;)
        row = resize.rows_made_from(row);
}

} // namespace mirtel::cloud_guidance_model
