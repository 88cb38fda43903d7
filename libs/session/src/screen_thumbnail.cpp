#include "mirtel/session/screen_thumbnail.h"

#include <array>
#include <cassert>
#include <cstdlib>

namespace mirtel::session {

namespace {

constexpr std::array<std::uint64_t, 3> sample_thirds{1, 3, 5};

bool is_readable(Screenshot const& screenshot) {
    if (screenshot.width == 0 || screenshot.height == 0 || !screenshot.pixels)
        return false;
    // Both sides are 32-bit, so the pixel count fits in 64 bits; comparing
    // it with the buffer's whole pixels avoids multiplying by 4 (which could
    // overflow).
    std::uint64_t const pixel_count = std::uint64_t{screenshot.width} * screenshot.height;
    return screenshot.pixels->size() / 4 >= pixel_count;
}

// The sample positions along one side: for each of `cells` cells the middles
// of its three thirds, side × (6 × cell + k) / (6 × cells) for k = 1, 3, 5.
// Every position is below `side`, and the product fits in 64 bits.
template <std::size_t cells>
std::array<std::uint64_t, cells * 3> sample_positions(std::uint64_t side) {
    std::array<std::uint64_t, cells * 3> positions{};
    for (std::size_t cell = 0; cell < cells; ++cell)
        for (std::size_t third = 0; third < 3; ++third)
            positions[cell * 3 + third] = side * (6 * cell + sample_thirds[third]) / (6 * cells);
    return positions;
}

// Where red and blue lie among a pixel's bytes; green is always the second.
struct ChannelPlaces {
    std::size_t red = 0;
    std::size_t blue = 2;
};

ChannelPlaces channel_places(PixelOrder order) {
    if (order == PixelOrder::Bgrx)
        return {.red = 2, .blue = 0};
    return {};
}

unsigned grey_level(std::uint8_t const* pixel, ChannelPlaces places) {
    return (299u * pixel[places.red] + 587u * pixel[1] + 114u * pixel[places.blue]) / 1000u;
}

} // namespace

std::optional<ScreenThumbnail> ScreenThumbnail::of(Screenshot const& screenshot) {
    if (!is_readable(screenshot))
        return std::nullopt;
    std::uint64_t const width = screenshot.width;
    auto const xs = sample_positions<columns>(width);
    auto const ys = sample_positions<rows>(screenshot.height);
    std::uint8_t const* const pixels = screenshot.pixels->data();
    ChannelPlaces const places = channel_places(screenshot.order);

    ScreenThumbnail thumbnail;
    thumbnail.cells.reserve(cell_count);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            unsigned sum = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                // y < height and x < width, so the index stays inside the
                // buffer that is_readable() checked.
                std::uint64_t const row_start = ys[row * 3 + i] * width;
                for (std::size_t j = 0; j < 3; ++j)
                    sum += grey_level(pixels + 4 * (row_start + xs[column * 3 + j]), places);
            }
            thumbnail.cells.push_back(static_cast<std::uint8_t>(sum / 9));
        }
    }
    return thumbnail;
}

double mean_absolute_difference(ScreenThumbnail const& a, ScreenThumbnail const& b) {
    assert(a.cells.size() == ScreenThumbnail::cell_count && b.cells.size() == ScreenThumbnail::cell_count);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < ScreenThumbnail::cell_count; ++i)
        sum += static_cast<std::uint64_t>(std::abs(int{a.cells[i]} - int{b.cells[i]}));
    return static_cast<double>(sum) / static_cast<double>(ScreenThumbnail::cell_count);
}

} // namespace mirtel::session
