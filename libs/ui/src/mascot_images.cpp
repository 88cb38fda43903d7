/*
 * Gives out the mascot's two embedded PNG images, decodes a PNG into RGBA pixels, and multiplies
 * colours by alpha for painting with premultiplied blending.
 */
#include "mirtel/ui/mascot_images.h"

#include <stb_image.h>

#include <cassert>
#include <cstdlib>
#include <memory>

namespace mirtel::embedded {
extern unsigned char const mascot_body[];
extern std::size_t const mascot_body_size;
extern unsigned char const mascot_shadow[];
extern std::size_t const mascot_shadow_size;
} // namespace mirtel::embedded

namespace mirtel::ui {

std::span<unsigned char const> mascot_body_png() {
    return {embedded::mascot_body, embedded::mascot_body_size};
}

std::span<unsigned char const> mascot_shadow_png() {
    return {embedded::mascot_shadow, embedded::mascot_shadow_size};
}

support::Result<RgbaImage> decode_png(std::span<unsigned char const> png) {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> const pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels)
        return std::unexpected(std::string("not a PNG image: ") + stbi_failure_reason());
    // The decoder is asked for four channels whatever the file holds, so the size follows from 4
    // and not from the reported channel count.
    auto const count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return RgbaImage{width, height, std::vector<std::uint8_t>(pixels.get(), pixels.get() + count)};
}

std::vector<std::uint8_t> premultiplied(RgbaImage const& image) {
    std::vector<std::uint8_t> out(image.pixels);
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        unsigned const alpha = out[i + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255, which is
        // 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
        for (std::size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>((out[i + c] * alpha + 127) / 255);
    }
    return out;
}

} // namespace mirtel::ui
