#pragma once

#include "mirtel/session/screenshot.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirtel::session {

// A 48 × 30 grey picture of the screen, used to see when the screen has
// stopped changing. One byte (grey level 0 to 255) per cell, row by row from
// the top row, each row from left to right.
struct ScreenThumbnail {
    static constexpr std::size_t columns = 48;
    static constexpr std::size_t rows = 30;
    static constexpr std::size_t cell_count = columns * rows;

    std::vector<std::uint8_t> cells; // cell_count bytes

    // Reads nine pixels per cell (the middles of the cell's thirds in each
    // direction) and nothing else, whatever the screenshot's size. No
    // thumbnail when the screenshot has no pixels to read: a side of 0, no
    // buffer, or a buffer shorter than width × height × 4 bytes.
    static std::optional<ScreenThumbnail> of(Screenshot const& screenshot);

    bool operator==(ScreenThumbnail const&) const = default;
};

// The mean of the absolute differences of the cells of two thumbnails.
double mean_absolute_difference(ScreenThumbnail const& a, ScreenThumbnail const& b);

} // namespace mirtel::session
