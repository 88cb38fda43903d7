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

// Every face is its Atkinson family at its size. Faces that draw guidance
// texts hold what Atkinson lacks from DejaVu Sans; faces of the helper's
// own texts hold those texts' characters, all Atkinson's, and no more.
TEST_F(InstalledFonts, EachFaceIsItsAtkinsonFamilyWithTheSameFallback) {
    for (ui::BakedFace const& baked : ui::helper_faces) {
        ImFont const* face = font(atlas(), ui::helper_faces, baked.family, baked.size);
        bool const any_text = baked.repertoire == ui::Repertoire::Any;
        ASSERT_EQ(face->ConfigDataCount, any_text ? 2 : 1) << face->GetDebugName();
        bool const bold = baked.family == ui::FontFamily::Bold;
        EXPECT_STREQ(face->ConfigData[0].Name, ((bold ? "Atkinson Hyperlegible Bold, " : "Atkinson Hyperlegible, ") +
                                                std::to_string(int(baked.size)) + "pt")
                                                   .c_str());
        if (any_text) {
            EXPECT_EQ(std::strncmp(face->ConfigData[1].Name, "DejaVu Sans", 11), 0);
        }
        EXPECT_EQ(face->FontSize, baked.size);
        EXPECT_EQ(face->ConfigData[0].OversampleH, 3) << "glyphs between pixels stay sharp";
        for (ImWchar const fallback_only : {0x0416 /* Ж */, 0x2192 /* → */, 0x2713 /* ✓ */})
            EXPECT_EQ(face->FindGlyphNoFallback(fallback_only) != nullptr, any_text)
                << fallback_only << " in " << face->GetDebugName();
        if (!any_text) {
            EXPECT_LT(face->Glyphs.Size, 100) << face->GetDebugName();
        }
    }
    // The two families differ: bold glyphs are wider for their size.
    ImFont const* bold = font(atlas(), ui::helper_faces, ui::FontFamily::Bold, 24);
    ImFont const* regular = font(atlas(), ui::helper_faces, ui::FontFamily::Regular, 23);
    EXPECT_GT(bold->FindGlyph('m')->AdvanceX / bold->FontSize, regular->FindGlyph('m')->AdvanceX / regular->FontSize);
}

TEST_F(InstalledFonts, ASizeIsDrawnWithTheSmallestFaceOfItsFamilyAtLeastAsLarge) {
    struct Case {
        ui::FontFamily family;
        float size;
        float baked;
    };
    Case const cases[] = {
        {ui::FontFamily::Regular, 15, 22}, {ui::FontFamily::Regular, 22, 22}, {ui::FontFamily::Regular, 22.5f, 23},
        {ui::FontFamily::Regular, 40, 23}, {ui::FontFamily::Bold, 12, 19},    {ui::FontFamily::Bold, 19, 19},
        {ui::FontFamily::Bold, 25, 26},    {ui::FontFamily::Bold, 34, 34},    {ui::FontFamily::Bold, 60, 42},
    };
    for (Case const& c : cases)
        EXPECT_EQ(font(atlas(), ui::helper_faces, c.family, c.size)->FontSize, c.baked) << c.size;
}

// One byte a pixel, and every face at its size three times across: the
// faces of the helper's own texts hold only their characters, and the
// atlas is as high as its glyphs need.
TEST_F(InstalledFonts, TheAtlasStaysWithinFourMegabytes) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas().GetTexDataAsAlpha8(&pixels, &width, &height);
    EXPECT_LE(std::size_t(width) * std::size_t(height), std::size_t{4} << 20) << width << " x " << height;
}

// Dear ImGui copies every face's font files to build again; a baked atlas
// lets the copies go (eleven faces of DejaVu Sans would be 8 MB).
TEST(BakedFonts, KeepNoCopyOfTheFontFiles) {
    std::unique_ptr<ImFontAtlas> const atlas = bake_fonts(ui::helper_faces);
    ASSERT_EQ(atlas->Fonts.Size, static_cast<int>(std::size(ui::helper_faces)));
    EXPECT_TRUE(atlas->IsBuilt());
    for (ImFontConfig const& config : atlas->ConfigData)
        EXPECT_EQ(config.FontData, nullptr) << config.Name;
}

TEST_F(InstalledFonts, InstallingAgainGivesTheSameFonts) {
    int const fonts = atlas().Fonts.Size;
    install_fonts(atlas(), ui::helper_faces);
    ASSERT_TRUE(atlas().Build());
    ASSERT_EQ(atlas().Fonts.Size, fonts);
    EXPECT_EQ(atlas().ConfigData.Size, 2 * fonts);
    EXPECT_STREQ(atlas().Fonts[0]->ConfigData[0].Name, "Atkinson Hyperlegible, 22pt");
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
