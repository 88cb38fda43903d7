#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace mirtel::session {

// How the four bytes of each pixel of a screenshot are laid out.
enum class PixelOrder : std::uint8_t {
    // Red, green, blue, alpha; alpha premultiplied.
    Rgba,
    // Blue, green, red, then a byte that means nothing: every pixel is
    // opaque. The X server's own layout, handed over as the server wrote it
    // so that nobody has to convert every pixel of the screen.
    Bgrx,
};

// The bytes of a screenshot. They never change, and every copy of the
// screenshot shares them; where they live (a vector, memory shared with the
// X server) is the business of whoever made them, whose storage goes when
// the last copy does.
using PixelBytes = std::span<std::uint8_t const>;

// A capture of the primary display: 8 bits per channel in `order`, rows from
// top to bottom without padding, so width × height × 4 bytes when the
// capture is sound. Copying a Screenshot shares its pixels.
struct Screenshot {
    std::shared_ptr<PixelBytes const> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale_factor = 1.0; // pixels per point
    PixelOrder order = PixelOrder::Rgba;
};

// `bytes` as the shared pixels of a screenshot.
inline std::shared_ptr<PixelBytes const> share_pixels(std::vector<std::uint8_t> bytes) {
    struct Owned {
        std::vector<std::uint8_t> bytes;
        PixelBytes view;
    };
    auto owned = std::make_shared<Owned>(std::move(bytes), PixelBytes{});
    owned->view = owned->bytes;
    return std::shared_ptr<PixelBytes const>(owned, &owned->view);
}

} // namespace mirtel::session
