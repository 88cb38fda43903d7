#pragma once

#include "mirtel/support/result.h"
#include "mirtel/ui/tray_icon_image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirtel::ui {

// The mascot's images as the build drew them: PNG files with straight alpha,
// the body 548 x 508 pixels and its soft shadow 676 x 636.
std::span<unsigned char const> mascot_body_png();
std::span<unsigned char const> mascot_shadow_png();

// Decodes a PNG into RGBA with straight alpha.
support::Result<RgbaImage> decode_png(std::span<unsigned char const> png);

// The same pixels with every colour channel multiplied by the alpha.
std::vector<std::uint8_t> premultiplied(RgbaImage const& image);

} // namespace mirtel::ui
