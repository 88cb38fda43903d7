#include "widgets.h"

#include "palette.h"
#include "settings_style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace mirtel::settings::widgets {

namespace {

constexpr float disabled_opacity = 0.4f;
// The outlines: a secondary button's, the focus ring's and that of a field
// being edited or a list's keyboard row, and the thinner one of a field
// under the pointer.
constexpr float outline_width = 1.5f;
constexpr float hovered_outline_width = 1.0f;
// The focus ring lies this far outside its item, its corners rounded to
// stay that far from the item's.
constexpr float focus_ring_gap = 3;
constexpr float focus_ring_radius = corner_radius + focus_ring_gap;
// Dear ImGui draws no shadows: layers of rounded rectangles, each further
// out and fainter, stand in for an 18-point blur, 6 points down.
constexpr float shadow_offset_y = 6;
constexpr float shadow_blur = 18;
constexpr int shadow_layers = 9;

// One layer of a shadow (1 the innermost, `shadow_layers` the outermost) of
// the rectangle from `min` to `max`, in `colour`.
void add_shadow_layer(ImDrawList& draw, ImVec2 min, ImVec2 max, int layer, ImU32 colour) {
    float const spread = shadow_blur / 2 * static_cast<float>(layer) / shadow_layers;
    draw.AddRectFilled(ImVec2(min.x - spread, min.y - spread + shadow_offset_y),
                       ImVec2(max.x + spread, max.y + spread + shadow_offset_y), colour, corner_radius + spread);
}

ImVec2 text_size(ImFont* font, float size, std::string_view text, float wrap_width = -1.0f) {
    return font->CalcTextSizeA(size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

// What lies under the shadow of a list from `min` to `max` fades into the
// page first: a field under it would otherwise show its edges through the
// shadow, a faint second list just below the list. Over the bare page the
// veil is the page itself, and the shadow shows as it is. Nothing above the
// list's top is veiled: the combo box it opens from is there.
void page_veil(ImDrawList& draw, ImVec2 min, ImVec2 max) {
    // Each of the shadow's layers veils this much: where they all lie over
    // one another (up to the shadow's middle) next to nothing shows through;
    // towards its outer edge the veil thins out as the shadow does.
    constexpr float layer_opacity = 0.3f;
    ImVec4 veil = palette::vector(palette::page);
    veil.w = layer_opacity;
    ImGuiViewport const& viewport = *ImGui::GetMainViewport();
    draw.PushClipRect(ImVec2(viewport.Pos.x, min.y), viewport.Pos + viewport.Size);
    for (int layer = shadow_layers; layer >= 1; --layer)
        add_shadow_layer(draw, min, max, layer, ImGui::GetColorU32(veil));
    draw.PopClipRect();
}

// The shadow of the open list, the current window, over everything drawn
// before it. Drawn in the page's list, it would lie under the fields laid
// out after the combo box, and a field of the list's own fill and border
// would seem to carry on below the list. The list's own draw list has its
// background and border already, which the shadow covers: they are drawn
// again over it.
void list_shadow() {
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    ImVec2 const min = ImGui::GetWindowPos();
    ImVec2 const max = min + ImGui::GetWindowSize();
    ImGuiStyle const& style = ImGui::GetStyle();
    // The list's items are clipped inside its border, so these are not.
    draw.PushClipRectFullScreen();
    page_veil(draw, min, max);
    drop_shadow(draw, min, max);
    draw.AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_PopupBg), style.PopupRounding);
    draw.AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), style.PopupRounding, 0, style.PopupBorderSize);
    draw.PopClipRect();
}

// Dear ImGui marks the keyboard's row of an open list only a shade lighter
// than the list, fainter than the current choice: the ring's colour and
// width show it, inside the row, since the rows touch. The first row reaches
// up into the list's border and the last one down into it, where the list
// clips what its rows draw: the outline keeps within the clip, or it would
// miss its top or bottom side there.
void keyboard_row_outline() {
    ImRect const clip = ImGui::GetCurrentWindow()->InnerClipRect;
    ImVec2 const min = ImMax(ImGui::GetItemRectMin(), clip.Min);
    ImVec2 const max = ImMin(ImGui::GetItemRectMax(), clip.Max);
    ImGui::GetWindowDrawList()->AddRect(min, max, palette::packed(palette::accent), 0, 0, outline_width);
}

} // namespace

void add_space(float amount) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + amount);
}

float line_height(float size) {
    return settings_font(size)->FontSize;
}

void centre_next_item(float row_top, float row_height, float height) {
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (row_height - height) / 2));
}

float button_width(std::string_view label, ButtonSize size) {
    return text_size(settings_font(size.text_size), size.text_size, label).x + 2 * size.padding;
}

bool button(std::string_view label, ButtonKind kind, bool enabled, ButtonSize size) {
    float const opacity = enabled ? 1.0f : disabled_opacity;
    ImFont* font = settings_font(size.text_size);
    ImVec2 const label_size = text_size(font, size.text_size, label);
    ImVec2 const extent(button_width(label, size), size.height);
    ImVec2 const corner = ImGui::GetCursorScreenPos();

    bool clicked = false;
    bool hovered = false;
    bool focused = false;
    ImGui::PushID(label.data(), label.data() + label.size());
    if (enabled) {
        clicked = ImGui::InvisibleButton("button", extent);
        hovered = under_pointer();
        focused = keyboard_focused();
        if (hovered)
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else {
        ImGui::Dummy(extent);
    }
    ImGui::PopID();

    ImDrawList& draw = *ImGui::GetWindowDrawList();
    ImVec2 const far_corner = corner + extent;
    if (focused)
        focus_ring(draw, corner, far_corner);
    if (kind == ButtonKind::Primary) {
        theme::Colour const fill = hovered ? palette::amber_hovered : palette::accent;
        draw.AddRectFilled(corner, far_corner, palette::packed(theme::scaled(fill, opacity)), corner_radius);
    } else {
        if (hovered)
            draw.AddRectFilled(corner, far_corner, palette::packed(palette::secondary_button_hovered), corner_radius);
        draw.AddRect(corner, far_corner, palette::packed(theme::scaled(palette::weak_text, opacity)), corner_radius, 0,
                     outline_width);
    }
    theme::Colour const label_colour = kind == ButtonKind::Primary ? palette::page : palette::white;
    ImVec2 const label_corner(corner.x + size.padding, corner.y + (size.height - label_size.y) / 2);
    draw.AddText(font, size.text_size, label_corner, palette::packed(theme::scaled(label_colour, opacity)),
                 label.data(), label.data() + label.size());
    return clicked;
}

bool under_pointer() {
    return !GImGui->NavDisableMouseHover && ImGui::IsItemHovered();
}

bool keyboard_focused() {
    return ImGui::IsItemFocused() && !GImGui->NavDisableHighlight;
}

void focus_ring(ImDrawList& draw, ImVec2 min, ImVec2 max) {
    draw.AddRect(min + ImVec2(-focus_ring_gap, -focus_ring_gap), max + ImVec2(focus_ring_gap, focus_ring_gap),
                 palette::packed(palette::accent), focus_ring_radius, 0, outline_width);
}

void focus_ring_of_last_item() {
    if (keyboard_focused())
        focus_ring(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void status_icon(StatusIcon icon) {
    constexpr float radius = status_icon_side / 2;
    constexpr int circle_segments = 32;
    constexpr float mark_width = 2;
    // The cross's arms reach this far from the centre along each axis.
    constexpr float cross_reach = 3.4f;
    ImVec2 const corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(status_icon_side, status_icon_side));
    ImVec2 const c = corner + ImVec2(radius, radius);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    ImU32 const mark = palette::packed(palette::page);
    if (icon == StatusIcon::Ok) {
        draw.AddCircleFilled(c, radius, palette::packed(palette::success), circle_segments);
        ImVec2 const tick[] = {c + ImVec2(-4.0f, 0.2f), c + ImVec2(-1.2f, 3.0f), c + ImVec2(4.2f, -2.8f)};
        draw.AddPolyline(tick, IM_ARRAYSIZE(tick), mark, 0, mark_width);
    } else {
        draw.AddCircleFilled(c, radius, palette::packed(palette::error), circle_segments);
        draw.AddLine(c + ImVec2(-cross_reach, -cross_reach), c + ImVec2(cross_reach, cross_reach), mark, mark_width);
        draw.AddLine(c + ImVec2(-cross_reach, cross_reach), c + ImVec2(cross_reach, -cross_reach), mark, mark_width);
    }
}

void spinner(float diameter) {
    // An arc of three quarters of a circle that turns once a second, its
    // stroke kept inside the square.
    constexpr float stroke_width = 2.5f;
    constexpr float inset = 1.5f;
    constexpr float arc = 1.5f * std::numbers::pi_v<float>;
    constexpr int arc_segments = 24;
    ImVec2 const corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(diameter, diameter));
    float const radius = diameter / 2 - inset;
    ImVec2 const centre = corner + ImVec2(diameter / 2, diameter / 2);
    auto const turn = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0) * 2 * std::numbers::pi);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.PathArcTo(centre, radius, turn, turn + arc, arc_segments);
    draw.PathStroke(palette::packed(palette::accent), 0, stroke_width);
}

void wrapped_label(std::string_view text, float size, theme::Colour colour) {
    ImGui::PushFont(settings_font(size));
    ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(colour));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void note(std::string_view text) {
    wrapped_label(text, small_text_size, palette::weak_text);
}

void form_row(std::string_view label, std::function<void()> const& field) {
    constexpr float label_width = 172;
    constexpr float label_height = 36;
    constexpr float field_item_spacing = 6;
    float const row_top = ImGui::GetCursorPosY();
    float const left = ImGui::GetCursorPosX();

    ImFont* font = settings_font(body_text_size);
    float const wrap = label_width;
    float const label_text_height = text_size(font, body_text_size, label, wrap).y;
    ImGui::BeginGroup();
    centre_next_item(row_top, label_height, label_text_height);
    ImGui::PushFont(font);
    ImGui::PushTextWrapPos(left + wrap);
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::EndGroup();
    float const label_bottom =
        std::max(row_top + label_height, ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY());

    ImGui::SetCursorPos(ImVec2(left + label_width + ImGui::GetStyle().ItemSpacing.x, row_top));
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, field_item_spacing));
    ImGui::PushItemWidth(-FLT_MIN);
    ImGui::PushTextWrapPos(0.0f);
    field();
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    float const field_bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(left, std::max(label_bottom + ImGui::GetStyle().ItemSpacing.y, field_bottom)));
}

std::optional<std::size_t> choice_field(char const* id, std::size_t selected,
                                        std::span<std::string_view const> labels) {
    constexpr float list_item_spacing = 2;
    constexpr float list_row_height = 30;
    std::optional<std::size_t> picked;
    std::string const shown(labels[selected]);
    // An open combo box makes its list the current window, so its outline is
    // drawn where the box itself was laid out.
    ImDrawList* const draw = ImGui::GetWindowDrawList();
    ImVec2 const min = ImGui::GetCursorScreenPos();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImVec2 const max(min.x + ImGui::CalcItemWidth(), min.y + ImGui::GetFrameHeight());
    ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(palette::white));
    bool const open = ImGui::BeginCombo(id, shown.c_str());
    if (open) {
        outline(*draw, min, max, true, false);
        list_shadow();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, list_item_spacing));
        ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0, 0.5f));
        for (std::size_t index = 0; index < labels.size(); ++index) {
            std::string const label(labels[index]);
            ImGui::PushID(static_cast<int>(index));
            if (ImGui::Selectable(label.c_str(), index == selected, 0, ImVec2(0, list_row_height)))
                picked = index;
            if (keyboard_focused())
                keyboard_row_outline();
            // A list opened from the keyboard starts at the current choice.
            if (index == selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::PopStyleVar(2);
        ImGui::EndCombo();
    } else {
        frame_state_outline();
        focus_ring_of_last_item();
    }
    ImGui::PopStyleColor();
    return picked;
}

void outline(ImDrawList& draw, ImVec2 min, ImVec2 max, bool active, bool hovered) {
    if (active)
        draw.AddRect(min, max, palette::packed(palette::accent), corner_radius, 0, outline_width);
    else if (hovered)
        draw.AddRect(min, max, palette::packed(palette::weak_text), corner_radius, 0, hovered_outline_width);
}

void drop_shadow(ImDrawList& draw, ImVec2 min, ImVec2 max) {
    constexpr float opacity = 110.0f / 255.0f;
    ImU32 const layer_colour = ImGui::GetColorU32(ImVec4(0, 0, 0, opacity * 2 / (shadow_layers + 1)));
    for (int layer = shadow_layers; layer >= 1; --layer)
        add_shadow_layer(draw, min, max, layer, layer_colour);
}

void frame_state_outline() {
    outline(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemActive(),
            under_pointer());
}

CentredRow::CentredRow(float height) : top_(ImGui::GetCursorPosY()), height_(height) {}

void CentredRow::next(float item_height, float extra_space) {
    if (started_)
        ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + extra_space);
    started_ = true;
    centre_next_item(top_, height_, item_height);
}

void CentredRow::end() {
    // Moving the cursor itself below the item spacing would stretch an
    // enclosing group by that spacing too; one dummy item as high as the
    // row puts the cursor there as any item does.
    float const items_bottom = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
    ImGui::SetCursorPosY(top_);
    ImGui::Dummy(ImVec2(0, std::max(height_, items_bottom - top_)));
}

void text_field_outline() {
    frame_state_outline();
    if (!ImGui::IsItemActive())
        focus_ring_of_last_item();
}

void keep_right_margin(float margin) {
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    window.WorkRect.Max.x -= margin;
    window.ContentRegionRect.Max.x -= margin;
}

} // namespace mirtel::settings::widgets
