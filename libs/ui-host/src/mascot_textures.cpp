/*
 * Decodes the two embedded mascot PNGs and hands them to the overlay window as textures. An image
 * that is black throughout goes up as its alpha bytes alone, any other as premultiplied RGBA, so
 * both are drawn with premultiplied blending.
 */
#include "mascot_textures.h"

#include "mirtel/ui/mascot_images.h"

#include <cassert>
#include <cstdlib>
#include <utility>
#include <vector>

namespace mirtel::ui_host {

namespace {

ui::RgbaImage decoded(std::span<unsigned char const> png) {
    support::Result<ui::RgbaImage> image = ui::decode_png(png);
    // The images are drawn by the build and embedded: they always decode.
    assert(image && "an embedded mascot image is a valid PNG");
    // Without assertions a failed decode still ends the program here, so the image below is taken
    // only from a result that holds one.
    if (!image)
        std::abort();
    return std::move(*image);
}

// The shadow is black throughout: its alpha is all there is to keep.
bool is_black(ui::RgbaImage const& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        if (image.pixels[i] != 0 || image.pixels[i + 1] != 0 || image.pixels[i + 2] != 0)
            return false;
    return true;
}

ui::TextureId load_texture(GlWindow& window, std::span<unsigned char const> png) {
    ui::RgbaImage const image = decoded(png);
    // Needs no premultiplying: black times any alpha stays black.
    if (is_black(image)) {
        std::vector<std::uint8_t> alpha(image.pixels.size() / 4);
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = image.pixels[i * 4 + 3];
        return window.create_shade_texture(alpha, image.width, image.height);
    }
    return window.create_texture(ui::premultiplied(image), image.width, image.height);
}

} // namespace

ui::MascotImages load_mascot_textures(GlWindow& overlay) {
    ui::TextureId const body = load_texture(overlay, ui::mascot_body_png());
    ui::TextureId const shadow = load_texture(overlay, ui::mascot_shadow_png());
    return {body, shadow};
}

} // namespace mirtel::ui_host
