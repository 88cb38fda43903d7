#include "imgui_fonts.h"

#include "mirtel/theme/imgui_fonts.h"

#include <imgui.h>

#include <cassert>

namespace mirtel::ui_host {

void install_fonts(ImFontAtlas& atlas, std::span<ui::BakedFace const> faces) {
    atlas.Clear();
    // Without horizontal oversampling the faces take half the atlas, for a
    // sharpness the panel's large type does not need.
    for (ui::BakedFace const& face : faces)
        theme::add_font(atlas,
                        face.family == ui::FontFamily::Bold ? theme::FontWeight::Bold : theme::FontWeight::Regular,
                        face.size, {.horizontal_oversampling = 1});
}

std::unique_ptr<ImFontAtlas> bake_fonts(std::span<ui::BakedFace const> faces) {
    auto atlas = std::make_unique<ImFontAtlas>();
    install_fonts(*atlas, faces);
    unsigned char* coverage = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsAlpha8(&coverage, &width, &height);
    return atlas;
}

std::future<std::unique_ptr<ImFontAtlas>> bake_fonts_meanwhile(std::span<ui::BakedFace const> faces) {
    return std::async(std::launch::async, [faces] { return bake_fonts(faces); });
}

ImFont* font(ImFontAtlas& atlas, std::span<ui::BakedFace const> faces, ui::FontFamily family, float size) {
    assert(static_cast<std::size_t>(atlas.Fonts.Size) == faces.size() && "install_fonts first");
    return atlas.Fonts[static_cast<int>(ui::face_for(faces, family, size))];
}

} // namespace mirtel::ui_host
