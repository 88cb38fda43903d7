/*
 * Measures, places and paints the tray menu and reads its input. menu_rows gives both input and
 * painting their rows, so a click meets the entry that is drawn there. handle_tray_menu_input
 * updates the highlight that paint_tray_menu reads, so running it first lets the same frame show
 * the change. tray_menu_position and tray_menu_size serve the window around the menu.
 */
#include "mirtel/ui/tray_menu_view.h"

#include "mirtel/ui/painter.h"
#include "mirtel/ui/text_layout.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Laid out without options, so nothing wraps and the width is that of the longest line.
float text_width(Painter const& painter, Font font, std::string_view text) {
    return layout_text(painter, text, font).width();
}

// Keys a person names by the character they write.
struct KeyCharacter {
    std::string_view code;
    std::string_view character;
};
constexpr KeyCharacter key_characters[]{
    {"Backquote", "`"},
    {"Backslash", "\\"},
    {"BracketLeft", "["},
    {"BracketRight", "]"},
    {"Comma", ","},
    {"Equal", "="},
    {"Minus", "-"},
    {"Period", "."},
    {"Quote", "'"},
    {"Semicolon", ";"},
    {"Slash", "/"},
    {"ArrowUp", "↑"},
    {"ArrowDown", "↓"},
    {"ArrowLeft", "←"},
    {"ArrowRight", "→"},
    {"Escape", "Esc"},
    {"NumpadAdd", "Num +"},
    {"NumpadSubtract", "Num -"},
    {"NumpadMultiply", "Num *"},
    {"NumpadDivide", "Num /"},
    {"NumpadDecimal", "Num ."},
};

// "PageDown" as "Page Down": a space where a capital follows a small letter.
std::string spaced_words(std::string_view name) {
    std::string words;
    for (std::size_t i = 0; i < name.size(); ++i) {
        bool const capital = name[i] >= 'A' && name[i] <= 'Z';
        bool const after_small = i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z';
        if (capital && after_small)
            words += ' ';
        words += name[i];
    }
    return words;
}

std::string key_text(std::string_view code) {
    // The table comes first, because its numpad codes would also match the prefix below:
    // "NumpadAdd" must give "Num +" and not "Num Add".
    for (KeyCharacter const& key : key_characters)
        if (key.code == code)
            return std::string(key.character);
    // "KeyA" gives "A" and "Digit1" gives "1". The length test leaves longer names that merely
    // begin the same way to the rules below.
    for (std::string_view const prefix : {"Key", "Digit"})
        if (code.starts_with(prefix) && code.size() == prefix.size() + 1)
            return std::string(code.substr(prefix.size()));
    // "Numpad7" gives "Num 7" and "NumpadEnter" gives "Num Enter".
    if (code.starts_with("Numpad"))
        return "Num " + spaced_words(code.substr(6));
    return spaced_words(code);
}

// Each entry's row in the menu's points, top to bottom.
std::vector<Rect> menu_rows(std::span<TrayMenuEntry const> entries) {
    // Separators get a row too, so rows[i] belongs to entries[i]; callers index both with the same
    // i.
    std::vector<Rect> rows;
    float top = tray_menu_padding;
    for (TrayMenuEntry const& entry : entries) {
        rows.push_back({{tray_menu_padding, top}, {tray_menu_width - tray_menu_padding, top + entry_height(entry)}});
        top = rows.back().max.y;
    }
    return rows;
}

void paint_separator(Painter& painter, Rect const& row) {
    float const middle = (row.min.y + row.max.y) / 2;
    painter.line({row.min.x + 8, middle}, {row.max.x - 8, middle}, 1.0f, colours::outline_grey);
}

void paint_item(Painter& painter, TrayMenuEntry const& entry, Rect const& row, bool highlighted) {
    Font const font = Font::regular(text_size);
    if (highlighted)
        painter.fill_rect(row, row_rounding, colours::amber);
    float const text_top = row.min.y + (row.height() - painter.row_height(font)) / 2;
    painter.text({row.min.x + text_inset, text_top}, font, entry.text, highlighted ? colours::panel : colours::white);
    if (entry.accelerator) {
        std::string const accelerator = accelerator_text(*entry.accelerator);
        // The accelerator is aligned to the right: its width is measured so that it ends
        // text_inset before the row's edge.
        float const width = text_width(painter, font, accelerator);
        painter.text({row.max.x - text_inset - width, text_top}, font, accelerator,
                     highlighted ? colours::panel : colours::muted_text);
    }
}

} // namespace

std::string accelerator_text(configuration::Shortcut shortcut) {
    // Only the part up to the last '+' is used: "Ctrl+Shift+" is 11 characters, so the key starts
    // at 11 and its text comes from key_text. Without a '+' the prefix is empty. The written key
    // must not contain a '+' itself.
    std::string const written = shortcut.to_string();
    // The modifiers stay as written: "Ctrl+", "Alt+", "Shift+", "Super+".
    std::size_t const key_start = written.rfind('+') == std::string::npos ? 0 : written.rfind('+') + 1;
    return written.substr(0, key_start) + key_text(configuration::key_name(shortcut.key));
}

Vec2 tray_menu_position(Rect const& icon, Vec2 menu_size, std::span<Rect const> monitors, Rect const& screen) {
    // A monitor's right and bottom edges are its neighbour's: an icon
    // centred on a border belongs to the monitor right of or below it.
    Vec2 const centre{(icon.min.x + icon.max.x) / 2, (icon.min.y + icon.max.y) / 2};
    auto const holding = std::ranges::find_if(monitors, [&](Rect const& monitor) {
        return monitor.min.x <= centre.x && centre.x < monitor.max.x && monitor.min.y <= centre.y &&
               centre.y < monitor.max.y;
    });
    // When no monitor holds the centre, as with an empty list, the whole screen is the area.
    Rect const area = holding != monitors.end() ? *holding : screen;
    // Centred under the icon, then kept inside the area. For an icon from 1880 to 1904, a menu 260
    // wide and a monitor ending at 1920, 1762 becomes 1660. A menu wider than the area starts at
    // its left edge, since clamp needs an upper bound no lower than the lower one.
    float const left = std::clamp((icon.min.x + icon.max.x - menu_size.x) / 2.0f, area.min.x,
                                  std::max(area.min.x, area.max.x - menu_size.x));
    // A menu that ends exactly at the area's edge still fits. Otherwise it goes above: an icon
    // from 1050 to 1080 and a menu 150 high give a top of 900. If that space is too small as well,
    // the top stops at the area's edge and the menu may cover the icon.
    bool const fits_below = icon.max.y + menu_size.y <= area.max.y;
    float const top = fits_below ? icon.max.y : std::max(area.min.y, icon.min.y - menu_size.y);
    return {left, top};
}

Vec2 tray_menu_size(std::span<TrayMenuEntry const> entries) {
    // Padding above and below plus the same entry heights that menu_rows stacks. The two must
    // agree, or the last row would not end one padding above the card's edge.
    float height = 2 * tray_menu_padding;
    for (TrayMenuEntry const& entry : entries)
        height += entry_height(entry);
    return {tray_menu_width, height};
}

TrayMenuOutcome handle_tray_menu_input(DrawingArea& area, std::span<TrayMenuEntry const> entries,
                                       TrayMenuHighlight& highlight, std::span<MenuKey const> keys) {
    std::vector<Rect> const rows = menu_rows(entries);
    TrayMenuOutcome outcome;
    std::optional<std::size_t> under_pointer;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].is_separator())
            continue;
        // The item is read without a check, so an entry that is not a separator must have one.
        Response const response = area.interact("tray menu item", tray_menu_item_name(*entries[i].item), rows[i]);
        if (response.hovered)
            under_pointer = i;
        if (response.clicked)
            outcome.chosen = entries[i].item;
    }
    // The choice is tested first, so a click on an item does not count as a dismissal.
    if (!outcome.chosen && area.clicked_anywhere()) {
        // The menu holds the pointer while it is open, so a click elsewhere on the screen arrives here too.
        outcome.dismissed = true;
    }
    // Comes before the keys, so they step from the item the pointer has just reached.
    highlight.follow_pointer(area.pointer_position(), under_pointer);
    for (MenuKey const key : keys) {
        // A click or an earlier key has settled the outcome; later keys must not replace it. Until
        // then, Down followed by Return in one call chooses the newly highlighted item.
        if (outcome.chosen || outcome.dismissed)
            break;
        outcome = highlight.press(entries, key);
    }
    if (under_pointer)
        area.ask_for_pointing_hand();
    return outcome;
}

void paint_tray_menu(DrawingArea& area, std::span<TrayMenuEntry const> entries, TrayMenuHighlight const& highlight) {
    Painter& painter = area.painter();
    Rect const card{{0.0f, 0.0f}, tray_menu_size(entries)};
    // The fill goes first, as it would otherwise cover the inner part of the edge.
    painter.fill_rect(card, rounding, colours::panel);
    painter.stroke_rect(card, rounding, edge_width, colours::amber);
    std::vector<Rect> const rows = menu_rows(entries);
    // An empty highlight equals no index, so then no row is drawn as highlighted.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].is_separator())
            paint_separator(painter, rows[i]);
        else
            paint_item(painter, entries[i], rows[i], highlight.item() == i);
    }
}

} // namespace mirtel::ui
