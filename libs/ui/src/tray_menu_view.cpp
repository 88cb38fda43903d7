#include "mirtel/ui/tray_menu_view.h"

#include "mirtel/ui/painter.h"

#include <string>

namespace mirtel::ui {

namespace {

constexpr float text_size = 15.0f;
constexpr float text_inset = 14.0f;
constexpr float rounding = 10.0f;
constexpr float row_rounding = 6.0f;
constexpr float edge_width = 1.5f;

float entry_height(TrayMenuEntry const& entry) {
    return entry.is_separator() ? tray_menu_separator_height : tray_menu_item_height;
}

float text_width(Painter const& painter, Font font, std::string_view text) {
    float width = 0.0f;
    for (char const character : text)
        width += painter.advance(font, static_cast<unsigned char>(character));
    return width;
}

} // namespace

Vec2 tray_menu_size(std::span<TrayMenuEntry const> entries) {
    float height = 2 * tray_menu_padding;
    for (TrayMenuEntry const& entry : entries)
        height += entry_height(entry);
    return {tray_menu_width, height};
}

TrayMenuOutcome paint_tray_menu(DrawingArea& area, std::span<TrayMenuEntry const> entries) {
    Painter& painter = area.painter();
    Rect const card{{0.0f, 0.0f}, tray_menu_size(entries)};
    painter.fill_rect(card, rounding, colours::panel);
    painter.stroke_rect(card, rounding, edge_width, colours::amber);

    TrayMenuOutcome outcome;
    Font const font = Font::regular(text_size);
    float top = tray_menu_padding;
    for (TrayMenuEntry const& entry : entries) {
        Rect const row{{tray_menu_padding, top}, {card.max.x - tray_menu_padding, top + entry_height(entry)}};
        top = row.max.y;
        if (entry.is_separator()) {
            float const middle = (row.min.y + row.max.y) / 2;
            painter.line({row.min.x + 8, middle}, {row.max.x - 8, middle}, 1.0f, colours::outline_grey);
            continue;
        }
        Response const response = area.interact("tray menu item", entry.identifier, row);
        if (response.hovered) {
            painter.fill_rect(row, row_rounding, colours::amber);
            area.ask_for_pointing_hand();
        }
        Colour const text_colour = response.hovered ? colours::panel : colours::white;
        float const text_top = row.min.y + (row.height() - painter.row_height(font)) / 2;
        painter.text({row.min.x + text_inset, text_top}, font, entry.text, text_colour);
        if (entry.accelerator) {
            std::string const accelerator = entry.accelerator->to_string();
            float const width = text_width(painter, font, accelerator);
            painter.text({row.max.x - text_inset - width, text_top}, font, accelerator,
                         response.hovered ? colours::panel : colours::muted_text);
        }
        if (response.clicked)
            outcome.chosen = entry.identifier;
    }
    if (!outcome.chosen && area.clicked_anywhere()) {
        // The menu holds the pointer while it is open, so a click elsewhere on the screen arrives here too.
        outcome.dismissed = true;
    }
    return outcome;
}

} // namespace mirtel::ui
