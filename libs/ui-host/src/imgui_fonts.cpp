#include "imgui_fonts.h"

#include "mirtel/theme/imgui_fonts.h"

#include <imgui.h>

#include <cassert>

namespace mirtel::ui_host {

void install_fonts(ImFontAtlas& atlas, std::span<ui::BakedFace const> faces) {
    atlas.Clear();
    // OpenGL 3 takes a texture of any height: rounding it up to a power of
    // two would only add empty rows.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    for (ui::BakedFace const& face : faces)
        theme::add_font(atlas,
                        face.family == ui::FontFamily::Bold ? theme::FontWeight::Bold : theme::FontWeight::Regular,
                        face.size,
                        // Three times across, as Dear ImGui bakes by default: a text
                        // starts at a whole pixel, but its glyphs follow one another at
                        // fractions of one, where glyphs baked once across blur, grey
                        // and wide. The faces of the helper's own texts hold their few
                        // characters only, which keeps the atlas within a few megabytes.
                        {.horizontal_oversampling = 3,
                         .characters = face.repertoire == ui::Repertoire::OwnTexts ? ui::own_text_characters()
                                                                                   : std::span<std::uint16_t const>()});
}

std::unique_ptr<ImFontAtlas> bake_fonts(std::span<ui::BakedFace const> faces) {
    auto atlas = std::make_unique<ImFontAtlas>();
    install_fonts(*atlas, faces);
    unsigned char* coverage = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsAlpha8(&coverage, &width, &height);
    // Dear ImGui keeps a copy of every face's font files (DejaVu Sans alone
    // is 760 KB) to build the atlas again, which the helper never does.
    for (ImFontConfig& config : atlas->ConfigData)
        if (config.FontDataOwnedByAtlas) {
            IM_FREE(config.FontData);
            config.FontData = nullptr;
        }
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
