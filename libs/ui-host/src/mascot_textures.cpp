#include "mascot_textures.h"

#include "mirtel/ui/mascot_images.h"

#include <cassert>
#include <cstdlib>

namespace mirtel::ui_host {

namespace {

ui::TextureId load_texture(GlWindow& window, std::span<unsigned char const> png) {
    support::Result<ui::RgbaImage> image = ui::decode_png(png);
    // The images are drawn by the build and embedded: they always decode.
    assert(image && "an embedded mascot image is a valid PNG");
    if (!image)
        std::abort();
    std::vector<std::uint8_t> const pixels = ui::premultiplied(*image);
    return window.create_texture(pixels, image->width, image->height);
}

} // namespace

ui::MascotImages load_mascot_textures(GlWindow& overlay) {
    ui::TextureId const body = load_texture(overlay, ui::mascot_body_png());
    ui::TextureId const shadow = load_texture(overlay, ui::mascot_shadow_png());
    return {body, shadow};
}

} // namespace mirtel::ui_host
