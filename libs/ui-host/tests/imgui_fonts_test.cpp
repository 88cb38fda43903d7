#include "imgui_fonts.h"

#include "mirtel/support/utf8.h"
#include "mirtel/theme/fonts.h"
#include "mirtel/ui/interface_texts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <iterator>
#include <string>

namespace mirtel::ui_host {
namespace {

using configuration::Language;

// An ImGui context of the test's own, with the helper's fonts built.
class InstalledFonts : public testing::Test {
protected:
    InstalledFonts() : context_(ImGui::CreateContext()) {
        install_fonts(atlas(), ui::helper_faces);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        atlas().GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    ~InstalledFonts() override { ImGui::DestroyContext(context_); }

    static ImFontAtlas& atlas() { return *ImGui::GetIO().Fonts; }

private:
    ImGuiContext* context_;
};

std::vector<char32_t> characters_of_every_text() {
    std::vector<char32_t> characters;
    for (Language const language : {Language::Italian, Language::English, Language::Lithuanian})
        for (std::string_view const text : ui::all_texts(ui::interface_texts(language)))
            for (std::size_t at = 0; at < text.size();) {
                support::DecodedScalar const decoded = support::decode_utf8(text, at);
                EXPECT_TRUE(decoded.well_formed) << text;
                characters.push_back(decoded.scalar);
                at += decoded.length;
            }
    return characters;
}

TEST_F(InstalledFonts, EveryCharacterOfEveryInterfaceTextHasAGlyphInEveryFace) {
    std::vector<char32_t> const characters = characters_of_every_text();
    ASSERT_GT(characters.size(), 500u);
    ASSERT_EQ(atlas().Fonts.Size, static_cast<int>(std::size(ui::helper_faces)));
    for (ImFont const* face : atlas().Fonts) {
        ASSERT_TRUE(face->IsLoaded());
        for (char32_t const character : characters)
            EXPECT_NE(face->FindGlyphNoFallback(static_cast<ImWchar>(character)), nullptr)
                << "U+" << std::hex << static_cast<unsigned>(character) << " in " << face->GetDebugName();
    }
}

TEST_F(InstalledFonts, EachFaceIsItsAtkinsonFamilyWithTheSameFallback) {
    for (ui::BakedFace const& baked : ui::helper_faces) {
        ImFont const* face = font(atlas(), ui::helper_faces, baked.family, baked.size);
        ASSERT_EQ(face->ConfigDataCount, 2);
        bool const bold = baked.family == ui::FontFamily::Bold;
        EXPECT_STREQ(face->ConfigData[0].Name, ((bold ? "Atkinson Hyperlegible Bold, " : "Atkinson Hyperlegible, ") +
                                                std::to_string(int(baked.size)) + "pt")
                                                   .c_str());
        EXPECT_EQ(std::strncmp(face->ConfigData[1].Name, "DejaVu Sans", 11), 0);
        EXPECT_EQ(face->FontSize, baked.size);
        // Characters Atkinson lacks come from the fallback.
        for (ImWchar const fallback_only : {0x0416 /* Ж */, 0x2192 /* → */, 0x2713 /* ✓ */})
            EXPECT_NE(face->FindGlyphNoFallback(fallback_only), nullptr) << fallback_only;
    }
    // The two families differ: bold glyphs are wider.
    EXPECT_GT(font(atlas(), ui::helper_faces, ui::FontFamily::Bold, 23)->FindGlyph('m')->AdvanceX,
              font(atlas(), ui::helper_faces, ui::FontFamily::Regular, 23)->FindGlyph('m')->AdvanceX);
}

TEST_F(InstalledFonts, ASizeIsDrawnWithTheSmallestFaceOfItsFamilyAtLeastAsLarge) {
    struct Case {
        ui::FontFamily family;
        float size;
        float baked;
    };
    Case const cases[] = {
        {ui::FontFamily::Regular, 15, 23}, {ui::FontFamily::Regular, 23, 23}, {ui::FontFamily::Regular, 40, 23},
        {ui::FontFamily::Bold, 19, 23},    {ui::FontFamily::Bold, 24, 30},    {ui::FontFamily::Bold, 30, 30},
        {ui::FontFamily::Bold, 34, 42},    {ui::FontFamily::Bold, 60, 42},
    };
    for (Case const& c : cases)
        EXPECT_EQ(font(atlas(), ui::helper_faces, c.family, c.size)->FontSize, c.baked) << c.size;
}

TEST_F(InstalledFonts, InstallingAgainGivesTheSameFonts) {
    int const fonts = atlas().Fonts.Size;
    install_fonts(atlas(), ui::helper_faces);
    ASSERT_TRUE(atlas().Build());
    ASSERT_EQ(atlas().Fonts.Size, fonts);
    EXPECT_EQ(atlas().ConfigData.Size, 2 * fonts);
    EXPECT_STREQ(atlas().Fonts[0]->ConfigData[0].Name, "Atkinson Hyperlegible, 23pt");
}

TEST(AtkinsonHyperlegible, HoldsEveryInterfaceTextWithoutTheFallback) {
    // The interface looks like one typeface only if no text falls back.
    ImGuiContext* context = ImGui::CreateContext();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    auto regular = theme::atkinson_hyperlegible_regular();
    ImFont* face =
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(regular.data()), static_cast<int>(regular.size()), 16,
                                   &config, reinterpret_cast<ImWchar const*>(theme::glyph_ranges().data()));
    ASSERT_TRUE(atlas.Build());
    for (char32_t const character : characters_of_every_text())
        EXPECT_NE(face->FindGlyphNoFallback(static_cast<ImWchar>(character)), nullptr)
            << "U+" << std::hex << static_cast<unsigned>(character);
    ImGui::DestroyContext(context);
}

} // namespace
} // namespace mirtel::ui_host
