#pragma once

#include <cstdint>
#include <vector>

namespace mirtel::ui {

// An image of straight-alpha RGBA pixels, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The tray icon, 51 x 36 pixels, meant for 25.5 x 18 points: a speech
// bubble with a question mark, its shape carried by the alpha channel.
// Drawn here rather than stored, so it needs no decoder.
RgbaImage tray_icon_image();

// `image` resized to fit `width` x `height` (aspect kept, centred, the rest
// transparent), each target pixel the average of the source pixels it covers.
RgbaImage fit_image(RgbaImage const& image, int width, int height);

} // namespace mirtel::ui
