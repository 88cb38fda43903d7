#pragma once

#include "mirtel/theme/colours.h"

#include <imgui.h>

namespace mirtel::settings::palette {

// The settings window's colours besides the theme's shared ones, which it
// uses for the accent, the page background, the text and the outlines.
inline constexpr theme::Colour sidebar{0x1A, 0x1D, 0x22, 255};
inline constexpr theme::Colour widget{0x20, 0x23, 0x29, 255};
inline constexpr theme::Colour widget_hovered{0x26, 0x2A, 0x31, 255};
inline constexpr theme::Colour widget_pressed{0x2A, 0x2E, 0x35, 255};
inline constexpr theme::Colour line{0x3A, 0x3F, 0x47, 255};
inline constexpr theme::Colour amber_hovered{0xFF, 0xE0, 0x4D, 255};
inline constexpr theme::Colour selected_text{0x4A, 0x41, 0x14, 255};
inline constexpr theme::Colour error{0xFF, 0x8A, 0x80, 255};
inline constexpr theme::Colour success{0x30, 0xD1, 0x58, 255};
// White over what lies below: at 8/255 opacity under a sidebar row, at
// 16/255 under a secondary button.
inline constexpr theme::Colour row_hovered{8, 8, 8, 8};
inline constexpr theme::Colour secondary_button_hovered{16, 16, 16, 16};

inline constexpr theme::Colour page = theme::panel;
inline constexpr theme::Colour accent = theme::amber;
inline constexpr theme::Colour text = theme::muted_text;
inline constexpr theme::Colour weak_text = theme::outline_grey;
inline constexpr theme::Colour white = theme::white;

// As Dear ImGui takes colours: packed, straight alpha.
inline ImU32 packed(theme::Colour colour) {
    return theme::straight_alpha(colour);
}
inline ImVec4 vector(theme::Colour colour) {
    return ImGui::ColorConvertU32ToFloat4(theme::straight_alpha(colour));
}

} // namespace mirtel::settings::palette
