/*
 * Sets the look of the settings window and bakes its typeface at a fixed set of sizes. The fonts
 * carry no size label of their own here: their place in the atlas matches the place of their size
 * in one array, which both filling and lookup walk. The atlas therefore has to be filled before a
 * font is asked for, and nothing else may add fonts to it.
 */
#include "settings_style.h"

#include "palette.h"

#include "mirtel/theme/imgui_fonts.h"

#include <cassert>
#include <iterator>

namespace mirtel::settings {

namespace {

// The position here is the font's index in the atlas; body text has to stay at index 1, the
// fallback of settings_font.
constexpr float baked_sizes[] = {small_text_size, body_text_size, product_name_size, large_button_text_size,
                                 heading_size};

} // namespace

void apply_settings_style(ImGuiStyle& style) {
    using namespace palette;
    // Back to the defaults first, so that a repeated call gives the same look; scaling applied to
    // the style earlier is lost.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);

    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.ChildRounding = 0;
    style.ChildBorderSize = 0;
    style.ItemSpacing = ImVec2(10, 10);
    style.ItemInnerSpacing = ImVec2(10, 6);
    // Text fields, combo boxes and check boxes are at least 36 points high.
    style.FramePadding = ImVec2(12, (36 - body_text_size) / 2);
    style.FrameRounding = corner_radius;
    style.FrameBorderSize = 1;
    style.PopupRounding = corner_radius;
    style.PopupBorderSize = 1;
    style.GrabRounding = corner_radius;
    style.ScrollbarRounding = corner_radius;
    style.ScrollbarSize = 10;

    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = vector(text);
    colours[ImGuiCol_TextDisabled] = vector(weak_text);
    colours[ImGuiCol_WindowBg] = vector(page);
    // Transparent, so that child regions show the page colour behind them.
    colours[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    colours[ImGuiCol_PopupBg] = vector(widget);
    colours[ImGuiCol_Border] = vector(line);
    colours[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    colours[ImGuiCol_FrameBg] = vector(widget);
    colours[ImGuiCol_FrameBgHovered] = vector(widget_hovered);
    colours[ImGuiCol_FrameBgActive] = vector(widget_pressed);
    colours[ImGuiCol_Button] = vector(widget);
    colours[ImGuiCol_ButtonHovered] = vector(widget_hovered);
    colours[ImGuiCol_ButtonActive] = vector(widget_pressed);
    colours[ImGuiCol_Header] = vector(widget_pressed);
    colours[ImGuiCol_HeaderHovered] = vector(widget_hovered);
    colours[ImGuiCol_HeaderActive] = vector(widget_pressed);
    colours[ImGuiCol_CheckMark] = vector(white);
    colours[ImGuiCol_SliderGrab] = vector(accent);
    colours[ImGuiCol_SliderGrabActive] = vector(accent);
    colours[ImGuiCol_TextSelectedBg] = vector(selected_text);
    // The window draws its own focus ring.
    colours[ImGuiCol_NavHighlight] = ImVec4(0, 0, 0, 0);
    colours[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    colours[ImGuiCol_ScrollbarGrab] = vector(line);
    colours[ImGuiCol_ScrollbarGrabHovered] = vector(weak_text);
    colours[ImGuiCol_ScrollbarGrabActive] = vector(accent);
    colours[ImGuiCol_Separator] = vector(line);
}

void install_settings_fonts(ImFontAtlas& atlas) {
    // Makes the first font added land at index 0; ImFont pointers obtained earlier are no longer
    // valid.
    atlas.Clear();
    for (float const size : baked_sizes) {
        theme::add_font(atlas, theme::FontWeight::Regular, size, {.horizontal_oversampling = 2});
    }
}

// Looks in the atlas of the current ImGui context, so that one has to be the atlas that was
// filled.
ImFont* settings_font(float size) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    assert(atlas.Fonts.Size == static_cast<int>(std::size(baked_sizes)) && "install_settings_fonts first");
    // Exact comparison of floats works because callers pass the same constants: 19.0f matches at
    // index 2.
    for (std::size_t index = 0; index < std::size(baked_sizes); ++index)
        if (baked_sizes[index] == size)
            return atlas.Fonts[static_cast<int>(index)];
    assert(false && "a text size that is not baked");
    // Reached only with asserts compiled out: body text stands in.
    return atlas.Fonts[1];
}

} // namespace mirtel::settings
