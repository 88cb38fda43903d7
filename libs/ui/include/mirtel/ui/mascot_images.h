#pragma once

#include "mirtel/support/result.h"
#include "mirtel/ui/overlay_effects.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirtel::ui {

class HelperWindow;

// 8-bit RGBA pixels, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The mascot's images as the build drew them: PNG files with straight alpha,
// the body 548 x 508 pixels and its soft shadow 676 x 636.
std::span<unsigned char const> mascot_body_png();
std::span<unsigned char const> mascot_shadow_png();

// Decodes a PNG into RGBA with straight alpha.
support::Result<RgbaImage> decode_png(std::span<unsigned char const> png);

// The same pixels with every colour channel multiplied by the alpha.
std::vector<std::uint8_t> premultiplied(RgbaImage const& image);

// Makes the body and the shadow textures of the overlay window. Main thread.
MascotImages load_mascot_images(HelperWindow& overlay);

} // namespace mirtel::ui
