#pragma once

#include "mirtel/theme/colours.h"

#include <imgui.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace mirtel::settings {

inline ImVec2 operator+(ImVec2 a, ImVec2 b) {
    return {a.x + b.x, a.y + b.y};
}

} // namespace mirtel::settings

// The settings window's own widgets on Dear ImGui. Main thread, inside a
// frame, like every ImGui call.
namespace mirtel::settings::widgets {

// The minimum height of interactive widgets (text fields, check boxes,
// combo boxes), and the height of a row that lines items up with them.
inline constexpr float interactive_height = 36;

enum class ButtonKind {
    Primary,   // amber fill, dark label
    Secondary, // outline, white label
};

struct ButtonSize {
    float height;
    float text_size;
    float padding; // left and right of the label
};

inline constexpr ButtonSize regular_button{36, 15.5f, 18};
inline constexpr ButtonSize large_button{56, 20, 36};

// A button as wide as its label and padding; a disabled one is drawn at 40 %
// opacity and reacts to nothing. True when it was clicked (or activated
// from the keyboard).
bool button(std::string_view label, ButtonKind kind, bool enabled, ButtonSize size);

// The width of that button.
float button_width(std::string_view label, ButtonSize size);

// True when the pointer is over the item just added. Dear ImGui counts the
// keyboard's focus as hovering too, but under the pointer is where a control
// looks lighter and the pointer a hand.
bool under_pointer();

// True when the item just added has the keyboard focus and the focus is
// shown (it is hidden again once the pointer clicks).
bool keyboard_focused();

// The focus ring around the rectangle min..max: grown by 3, corner radius
// 11, 1.5 wide in the accent colour.
void focus_ring(ImDrawList& draw, ImVec2 min, ImVec2 max);

// The focus ring around the item just added, when it has the keyboard focus.
void focus_ring_of_last_item();

enum class StatusIcon {
    Ok,
    Problem,
};

inline constexpr float status_icon_side = 18;

// A round icon, status_icon_side across.
void status_icon(StatusIcon icon);

// A round spinner `diameter` across in the accent colour; it turns with the
// frame time, so the window keeps drawing while one shows.
void spinner(float diameter);

// A label wrapping at the available width.
void wrapped_label(std::string_view text, float size, theme::Colour colour);

// A muted note, 13.5 points.
void note(std::string_view text);

// A label of 172 × 36 points (or taller when it wraps) left of a field group
// that takes the rest of the width after the item spacing; `field` draws
// into the group.
void form_row(std::string_view label, std::function<void()> const& field);

// A combo box over a fixed list of choices, as wide as the space available;
// `selected` is the index of the choice shown. Gives the index picked this
// frame, if any.
std::optional<std::size_t> choice_field(char const* id, std::size_t selected, std::span<std::string_view const> labels);

// Outlines the framed widget just added (text field, combo box) by its state:
// lighter under the pointer, amber while it is active.
void frame_state_outline();

// Outlines the text field just added: as frame_state_outline, and with the
// focus ring while it has the keyboard's focus but takes no typing. A field
// being edited shows its amber border alone, which already says where the
// keyboard is: a ring 3 points around it would be a second amber outline.
void text_field_outline();

// The state outline of a framed widget over the rectangle min..max.
void outline(ImDrawList& draw, ImVec2 min, ImVec2 max, bool active, bool hovered);

// A soft shadow under the rectangle min..max (a pop-up), offset downwards.
void drop_shadow(ImDrawList& draw, ImVec2 min, ImVec2 max);

// Moves the cursor down by `amount` beyond the item spacing already in force.
void add_space(float amount);

// The height of one line of text at `size` points.
float line_height(float size);

// Places the next item so that an item `height` high is centred vertically
// in a row that starts at `row_top` and is `row_height` high.
void centre_next_item(float row_top, float row_height, float height);

// A row, as high as an interactive widget unless told otherwise, whose
// items are centred vertically.
class CentredRow {
public:
    explicit CentredRow(float height = interactive_height);

    // Places the next item, `extra_space` further right than the item
    // spacing asks.
    void next(float item_height, float extra_space = 0);
    // Moves below the row, which counts as one item of its height (or of its
    // tallest item's, should one be taller): a group holding it ends where
    // the row does, not one item spacing below.
    void end();

private:
    float top_;
    float height_;
    bool started_ = false;
};

// Pulls the right edge of the current window's content in by `margin`, for
// widths and wrapping, for the rest of this frame.
void keep_right_margin(float margin);

} // namespace mirtel::settings::widgets
