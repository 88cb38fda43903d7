#pragma once

#include <imgui.h>

namespace mirtel::settings {

// Text sizes in points, each baked into the font atlas.
inline constexpr float small_text_size = 13.5f;
inline constexpr float body_text_size = 15.5f;
inline constexpr float product_name_size = 19.0f;
inline constexpr float large_button_text_size = 20.0f;
inline constexpr float heading_size = 24.0f;

// The corner radius of the window's widgets (buttons, fields, lists,
// pop-ups) and of the sidebar's rows and logo tile.
inline constexpr float corner_radius = 8;

// The window's dark look with the amber accent, set once when it opens.
void apply_settings_style(ImGuiStyle& style);

// Fills the atlas with the shared typeface at every size above. Main thread.
void install_settings_fonts(ImFontAtlas& atlas);

// The face for one of the sizes above.
ImFont* settings_font(float size);

} // namespace mirtel::settings
