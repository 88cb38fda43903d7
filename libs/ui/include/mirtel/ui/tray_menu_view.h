#pragma once

#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/tray_menu.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirtel::ui {

// The tray menu as it pops up: a dark rounded card with an amber edge, one
// row per item (its accelerator on the right), a thin line per separator.
inline constexpr float tray_menu_width = 260.0f;
inline constexpr float tray_menu_padding = 6.0f;
inline constexpr float tray_menu_item_height = 34.0f;
inline constexpr float tray_menu_separator_height = 11.0f;

// The shortcut as a person writes it beside a menu item: "Ctrl+Shift+H",
// "F12", "Alt+Page Down", where config.toml writes the key's code name
// ("Ctrl+Shift+KeyH", "Alt+PageDown").
std::string accelerator_text(configuration::Shortcut shortcut);

// Where the menu opens for an icon at `icon` (screen points): on the monitor
// that holds the icon's centre, the first of `monitors` that does (the
// whole `screen` when none does); below the icon when it fits there on that
// monitor, else above it, never over it; centred on it across, kept on that
// monitor.
Vec2 tray_menu_position(Rect const& icon, Vec2 menu_size, std::span<Rect const> monitors, Rect const& screen);

// The menu's size in points.
Vec2 tray_menu_size(std::span<TrayMenuEntry const> entries);

// What one frame of the open menu makes of the input: the pointer moves
// `highlight` and may click an item or outside the menu, then `keys`
// (pressed since the last frame, in order) act from there. Gives the first
// choice or dismissal. Call it before paint_tray_menu, which shows the
// highlight it leaves.
TrayMenuOutcome handle_tray_menu_input(DrawingArea& area, std::span<TrayMenuEntry const> entries,
                                       TrayMenuHighlight& highlight, std::span<MenuKey const> keys = {});

// Paints the menu over the whole drawing area with `highlight`'s item
// highlighted.
void paint_tray_menu(DrawingArea& area, std::span<TrayMenuEntry const> entries, TrayMenuHighlight const& highlight);

} // namespace mirtel::ui
