/*
 * Draws a panel with its text, buttons and heading, the tail on its edge, and a separate row of
 * pills. PanelPainter::begin opens two layers and a clip; the content is then painted from top to
 * bottom, each part moving cursor_y down by its height, and finish draws the body and tail
 * underneath and closes what begin opened. Input is handled while painting: a button's click is
 * stored until finish returns it, while the pill row returns its own. Icons are strokes on a small
 * grid, scaled to the size asked for.
 */
#include "mirtel/ui/panel_painter.h"

#include "mirtel/ui/placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirtel::ui {

namespace {

constexpr float panel_rounding = 24.0f;

constexpr float button_gap = 14.0f;
constexpr float button_rounding = 16.0f;
// The outline of secondary buttons and of pills.
constexpr float outline_width = 2.0f;

// A pill fills the height of the pill row. From its left: padding, the icon,
// a gap, the label and the right padding.
constexpr float pill_rounding = 22.0f; // half the height: round ends
constexpr float pill_left_padding = 14.0f;
constexpr float pill_icon_size = 22.0f;
constexpr float pill_icon_gap = 8.0f;
constexpr float pill_right_padding = 18.0f;
// With the values above, the icon's centre is 25 from the pill's left edge, the label starts at 44
// and pill_room is 62, so a label 50 wide makes a pill 112 wide.
constexpr float pill_icon_centre = pill_left_padding + pill_icon_size / 2.0f;
constexpr float pill_label_left = pill_left_padding + pill_icon_size + pill_icon_gap;
constexpr float pill_room = pill_label_left + pill_right_padding; // all of a pill's width but its label
constexpr float pill_label_size = 19.0f;
constexpr float pill_spacing = 10.0f; // between neighbouring pills
// The large wave pulses this many seconds behind the small one.
constexpr float large_wave_lag = 0.25f;
// The clock wraps every hour, a whole number of pulses, so that a 32-bit float
// keeps it precise.
constexpr double clock_wrap = 3600.0;

constexpr float badge_number_size = 30.0f;

// Icons are drawn on a grid this many units across.
constexpr float icon_grid = 24.0f;
constexpr int arc_segments = 16;
constexpr int corner_segments = 8; // of each corner of a rounded rectangle

// The tail's corners: the two on the panel edge curve out along it.
constexpr float tail_base_rounding = 12.0f;
constexpr float tail_tip_rounding = 3.0f;
// The tail's fill closes this far inside the panel, over the border between
// the tail's two ends.
constexpr float tail_fill_depth = 4.0f;

TextLayout one_line(Painter const& painter, std::string_view text, Font font) {
    return layout_text(painter, text, font);
}

// Paints one row of text with its vertical centre on `centre_y`.
void paint_centred_row(Painter& painter, float left, float centre_y, TextLayout const& layout, Colour colour) {
    paint_text(painter, {left, centre_y - layout.height() / 2.0f}, layout, colour);
}

} // namespace

// ---------------------------------------------------------------- panel painter

PanelPainter::PanelPainter(DrawingArea& area, PanelLayout const& layout, InterfaceTexts const& texts, float padding)
    : cursor_y(layout.panel.min.y + panel_border + padding), area_(&area), layout_(layout), texts_(&texts),
      padding_(padding) {}

// The split and the clip opened here stay open until finish, so each begin needs one finish, and
// whatever content pushes in between must be popped before it.
PanelPainter PanelPainter::begin(DrawingArea& area, PanelLayout const& layout, InterfaceTexts const& texts,
                                 float padding) {
    Painter& painter = area.painter();
    // Layer 0 takes the body and the tail at the end, under the content.
    painter.split(2);
    painter.set_layer(1);
    painter.push_clip(grown(layout.panel, -panel_border));
    return PanelPainter(area, layout, texts, padding);
}

// Height left for content if the panel grows to max_height, less `below`, which the caller keeps
// back. With the panel's top at 100, a max_height of 400, a border of 3 and padding of 20, the
// cursor starts at 123 and 354 is left. The result is negative once the content has passed that
// limit.
float PanelPainter::room_left(float below) const {
    return layout_.panel.min.y + layout_.max_height - panel_border - padding_ - below - cursor_y;
}

TextLayout PanelPainter::layout(std::string_view text, Font font, float wrap_width) const {
    return ui::layout_text(area_->painter(), text, font, {.wrap_width = wrap_width, .row_height = {}, .max_rows = {}});
}

// Wraps to the content width without a limit on rows; unlike Heading::paint, it does not consult
// room_left.
void PanelPainter::text(std::string_view text, Font font, Colour colour) {
    TextLayout const laid_out = layout(text, font, content_width());
    // Empty text paints nothing, but the cursor still moves by the height its layout reports.
    if (!text.empty())
        paint_text(painter(), {content_left(), cursor_y}, laid_out, colour);
    cursor_y += laid_out.height();
}

void PanelPainter::buttons(std::vector<PanelButton> const& buttons) {
    // Besides leaving the cursor alone, this keeps `buttons.size() - 1` below from wrapping round
    // to a huge unsigned number.
    if (buttons.empty())
        return;
    float row_height = 0.0f;
    float fixed_width = 0.0f;
    int fill_count = 0;
    // Measures the whole row before painting, because the share of a filling button depends on all
    // the fixed ones and the vertical position on the tallest.
    for (PanelButton const& button : buttons) {
        row_height = std::max(row_height, button_metrics(button.size).height);
        if (button.fill)
            ++fill_count;
        else
            fixed_width += button.natural_width(painter());
    }
    float const gaps = static_cast<float>(buttons.size() - 1) * button_gap;
    // Filling buttons share equally what the gaps and fixed buttons leave. In a content width of
    // 400 with one button 120 wide and two that fill, the gaps take 28 and each share is (400 - 28
    // - 120) / 2 = 126. The inner max avoids a division by zero when no button fills; the outer
    // one stops a negative width when the fixed buttons are too wide.
    float const share =
        std::max((content_width() - gaps - fixed_width) / static_cast<float>(std::max(fill_count, 1)), 0.0f);
    float x = content_left();
    for (PanelButton const& button : buttons) {
        float const width = button.fill ? share : button.natural_width(painter());
        float const height = button_metrics(button.size).height;
        // Centres lower buttons in the row: a Small one, 68 high, beside a Large one, 76 high,
        // starts 4 further down.
        float const top = cursor_y + (row_height - height) / 2.0f;
        // The command waits in clicked_ for finish; a later click in the same panel would replace
        // it.
        if (button.paint(*area_, {x, top, x + width, top + height}).clicked)
            clicked_ = button.command;
        x += width + button_gap;
    }
    cursor_y += row_height;
}

PanelOutcome PanelPainter::finish() {
    Painter& p = painter();
    // The clip has to go before the body is drawn, since the border lies outside it and the tail
    // outside the panel.
    p.pop_clip();
    p.set_layer(0);
    p.fill_rect(layout_.panel, panel_rounding, colours::panel);
    p.stroke_rect(layout_.panel, panel_rounding, panel_border, colours::amber);
    // The order matters: the tail's fill covers the stretch of border between the tail's ends,
    // then the open outline draws its sides in the border's colour and width, so that the edge
    // runs on from panel to tail.
    TailShapes tail = tail_shapes(layout_.tail, layout_.tail_below);
    p.mesh(std::move(tail.fill));
    p.stroke_path(tail.outline, false, panel_border, colours::amber);
    p.merge();
    // The height the content needs, with the bottom padding and border matching those the cursor
    // started below. The body has already been painted at the layout's size, so this value changes
    // nothing drawn here.
    float const height = std::max(min_height, cursor_y + padding_ + panel_border - layout_.panel.min.y);
    return {clicked_, height};
}

// ---------------------------------------------------------------- buttons

ButtonMetrics button_metrics(PanelButtonSize size) {
    // padding (both sides), label size (bold), icon size, icon-label gap, height
    switch (size) {
    case PanelButtonSize::Small: return {48.0f, 24.0f, 25.0f, 10.0f, 68.0f};
    case PanelButtonSize::Medium: return {56.0f, 26.0f, 28.0f, 12.0f, 68.0f};
    case PanelButtonSize::Large: return {56.0f, 30.0f, 32.0f, 14.0f, 76.0f};
    }
    // Reached only by a value outside the enum, which gets the Medium metrics.
    return {56.0f, 26.0f, 28.0f, 12.0f, 68.0f};
}

// The padding counts both sides together: a Small button with an icon and a label 100 wide needs
// 48 + 100 + 25 + 10 = 183.
float PanelButton::natural_width(Painter const& painter) const {
    ButtonMetrics const m = button_metrics(size);
    float const label_width = one_line(painter, label, Font::bold(m.label_size)).width();
    return m.padding + label_width + (icon ? m.icon_size + m.icon_gap : 0.0f);
}

Response PanelButton::paint(DrawingArea& area, Rect const& rect) const {
    // Asked before anything is painted, because hovering decides the fill.
    Response const response = area.interact("panel-button", label, rect);
    if (response.hovered)
        area.ask_for_pointing_hand();
    Painter& painter = area.painter();
    Colour label_colour;
    if (style == PanelButtonStyle::Primary) {
        painter.fill_rect(rect, button_rounding, response.hovered ? colours::light_amber : colours::amber);
        label_colour = colours::panel;
    } else {
        if (response.hovered)
            painter.fill_rect(rect, button_rounding, colours::hover_veil);
        painter.stroke_rect(rect, button_rounding, outline_width, colours::outline_grey);
        label_colour = colours::white;
    }
    ButtonMetrics const m = button_metrics(size);
    TextLayout const text = one_line(painter, label, Font::bold(m.label_size));
    float const icon_part = icon ? m.icon_size + m.icon_gap : 0.0f;
    // Centres icon, gap and label as one block. In a button 200 wide with a label 100 wide, Medium
    // has an icon part of 40, so the icon starts at 30 and the label at 70. Large puts the icon
    // after the label: the block starts at 27, the label ends at 127 and the icon's centre is at
    // 157.
    float const content_left = centre(rect).x - (text.width() + icon_part) / 2.0f;
    float const centre_y = centre(rect).y;
    float label_left = content_left;
    if (icon && size != PanelButtonSize::Large) {
        Icon(*icon).paint(painter, {content_left + m.icon_size / 2.0f, centre_y}, m.icon_size, label_colour);
        label_left = content_left + m.icon_size + m.icon_gap;
    }
    if (!label.empty())
        paint_centred_row(painter, label_left, centre_y, text, label_colour);
    if (icon && size == PanelButtonSize::Large)
        Icon(*icon).paint(painter, {label_left + text.width() + m.icon_gap + m.icon_size / 2.0f, centre_y}, m.icon_size,
                          label_colour);
    return response;
}

// ---------------------------------------------------------------- pills

std::vector<Pill> Pill::for_phase(session::Phase const& phase, session::SpeechState speech) {
    // Stays empty for any speech state but these two; the phases that use it then show only their
    // last pill.
    std::optional<Pill> speech_pill;
    if (speech == session::SpeechState::Silent)
        speech_pill = Pill::Repeat;
    else if (speech == session::SpeechState::Speaking)
        speech_pill = Pill::ReadingAloud;
    // Puts the speech pill first, so that paint_row, which works from the right, leaves Cancel or
    // Close at the right end. A silent ClickStep gives Repeat, Cancel.
    auto const with_speech = [&](Pill last) {
        std::vector<Pill> pills;
        if (speech_pill)
            pills.push_back(*speech_pill);
        pills.push_back(last);
        return pills;
    };
    using namespace session::phase;
    if (std::holds_alternative<Listening>(phase) || std::holds_alternative<Transcribing>(phase) ||
        std::holds_alternative<Thinking>(phase) || std::holds_alternative<LookingAgain>(phase))
        return {Pill::Cancel};
    if (std::holds_alternative<ClickStep>(phase) || std::holds_alternative<ManualStep>(phase))
        return with_speech(Pill::Cancel);
    if (std::holds_alternative<Indication>(phase))
        return with_speech(Pill::Close);
    if (std::holds_alternative<Done>(phase))
        return {Pill::Close};
    // Other phases have no pills, and paint_row then paints nothing and returns no command.
    return {};
}

namespace {

// A look without a command belongs to a pill that only shows a state: paint_row does not ask for
// input on it. The label is a view, so the text behind it must outlive the look.
struct PillLook {
    std::string_view label;
    std::optional<session::Command> command;
};

PillLook pill_look(Pill pill, InterfaceTexts const& texts) {
    switch (pill.kind()) {
    case Pill::Repeat: return {texts.repeat, session::command::Repeat{}};
    case Pill::ReadingAloud: return {texts.reading_aloud, std::nullopt};
    case Pill::Cancel: return {texts.cancel, session::command::Cancel{}};
    case Pill::Close: return {texts.close, session::command::Close{}};
    }
    return {{}, std::nullopt};
}

// Eases from a quarter up to full and back once a second.
float pulse(float t) {
    // At t = 0 the cosine is 1 and the result 0.25; at 0.25 it is 0.625 and at 0.5 it reaches 1.
    return (0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * t)) * 0.75f + 0.25f;
}

} // namespace

std::optional<session::Command> Pill::paint_row(DrawingArea& area, std::vector<Pill> const& pills, Rect const& row,
                                                InterfaceTexts const& texts, double time) {
    Painter& painter = area.painter();
    float const top = row.min.y;
    float const centre_y = top + pill_row_height / 2.0f;
    float right = row.max.x;
    float const t = static_cast<float>(std::fmod(time, clock_wrap));
    Colour const small_wave = scaled(colours::amber, pulse(t));
    // Just after the clock wraps, the argument is negative; the cosine repeats there too, so the
    // wave does not jump.
    Colour const large_wave = scaled(colours::amber, pulse(t - large_wave_lag));
    std::optional<session::Command> clicked;
    // Runs from the last pill to the first, because only the right edge of the row is fixed and
    // widths depend on the labels. In a row ending at 500, a last pill 112 wide starts at 388 and
    // its neighbour ends at 378.
    for (auto it = pills.rbegin(); it != pills.rend(); ++it) {
        PillLook const look = pill_look(*it, texts);
        TextLayout const label = one_line(painter, look.label, Font::bold(pill_label_size));
        float const width = label.width() + pill_room;
        Rect const rect{right - width, top, right, top + pill_row_height};
        bool hovered = false;
        if (look.command) {
            Response const response = area.interact("panel-pill", look.label, rect);
            hovered = response.hovered;
            if (hovered)
                area.ask_for_pointing_hand();
            if (response.clicked)
                clicked = look.command;
        }
        painter.fill_rect(rect, pill_rounding, hovered ? colours::hovered_pill : colours::panel);
        // The reading pill has no outline and a muted label, which sets it apart from the pills
        // that can be clicked.
        if (*it != Pill::ReadingAloud)
            painter.stroke_rect(rect, pill_rounding, outline_width, colours::amber);
        Vec2 const icon_centre{rect.min.x + pill_icon_centre, centre_y};
        switch (it->kind()) {
        case Pill::Repeat:
            // The speaker and its waves are separate icons drawn on the same grid, so giving them
            // one centre and size makes them fit together while each keeps its own colour.
            Icon(Icon::Speaker).paint(painter, icon_centre, pill_icon_size, colours::amber);
            Icon(Icon::SmallWave).paint(painter, icon_centre, pill_icon_size, colours::amber);
            break;
        case Pill::ReadingAloud:
            Icon(Icon::Speaker).paint(painter, icon_centre, pill_icon_size, colours::amber);
            Icon(Icon::SmallWave).paint(painter, icon_centre, pill_icon_size, small_wave);
            Icon(Icon::LargeWave).paint(painter, icon_centre, pill_icon_size, large_wave);
            break;
        case Pill::Cancel:
        case Pill::Close: Icon(Icon::Cross).paint(painter, icon_centre, pill_icon_size, colours::amber); break;
        }
        if (!look.label.empty())
            paint_centred_row(painter, rect.min.x + pill_label_left, centre_y, label,
                              *it == Pill::ReadingAloud ? colours::muted_text : colours::white);
        right = rect.min.x - pill_spacing;
    }
    return clicked;
}

// ---------------------------------------------------------------- heading

void Heading::paint(PanelPainter& panel) const {
    // Lays out the lines that fit first, then paints the badge, then the text beside it. Both
    // start at the cursor, which moves only at the end.
    Painter& painter = panel.painter();
    float const badge_width = badge ? badge_size + gap : 0.0f;
    float const wrap_width = panel.content_width() - indent - badge_width;
    float const x0 = panel.content_left() + indent;
    std::vector<TextLayout> layouts;
    float text_height = 0.0f;
    float room = panel.room_left(room_below);
    for (HeadingLine const& line : lines) {
        // Whole rows of this font that fit in the remaining room: a room of 100 with rows 30 high
        // gives 3.
        float const rows_fitting = std::floor(room / panel.painter().row_height(line.font));
        // Written as a negation so that NaN stops the loop as well as too little room. The first
        // line that does not fit also ends the search for later ones, even in a smaller font.
        if (!(rows_fitting >= 1.0f))
            break;
        // An unlimited room gives infinity, which must not be cast to an integer; it means no row
        // limit instead.
        std::optional<std::size_t> const max_rows =
            std::isfinite(rows_fitting) ? std::optional(static_cast<std::size_t>(rows_fitting)) : std::nullopt;
        layouts.push_back(layout_text(painter, line.text, line.font,
                                      {.wrap_width = wrap_width, .row_height = {}, .max_rows = max_rows}));
        room -= layouts.back().height() + line_spacing;
        text_height += layouts.back().height();
    }
    // Spacing counts between lines only, so three lines add it twice.
    if (!layouts.empty())
        text_height += line_spacing * static_cast<float>(layouts.size() - 1);
    if (badge) {
        Vec2 const centre{x0 + badge_size / 2.0f, panel.cursor_y + badge_size / 2.0f};
        bool const success = std::holds_alternative<badge::SuccessIcon>(*badge);
        painter.fill_circle(centre, badge_size / 2.0f, success ? colours::green : colours::amber);
        if (auto const* number = std::get_if<badge::StepNumber>(&*badge)) {
            std::string const digits = std::to_string(number->number);
            TextLayout const text = layout_text(painter, digits, Font::bold(badge_number_size));
            paint_centred_row(painter, centre.x - text.width() / 2.0f, centre.y, text, colours::panel);
        } else {
            // StepNumber is dealt with above and SuccessIcon by the flag, so the rest is read as
            // StepIcon; std::get would throw for a further alternative added to the variant.
            Icon const icon =
                success ? std::get<badge::SuccessIcon>(*badge).icon : std::get<badge::StepIcon>(*badge).icon;
            Icon(icon).paint(painter, centre, icon_size, colours::panel);
        }
    }
    float y = panel.cursor_y;
    // Goes by `layouts`, which is shorter than `lines` when some did not fit; the two share their
    // indices from the start.
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (!lines[i].text.empty())
            paint_text(painter, {x0 + badge_width, y}, layouts[i], lines[i].colour);
        y += layouts[i].height() + line_spacing;
    }
    panel.cursor_y += std::max(badge ? badge_size : 0.0f, text_height);
}

// ---------------------------------------------------------------- icons

namespace {

// Includes both ends, so 16 segments give 17 points. With y pointing down, growing angles run
// clockwise on the screen, and an a1 below a0 runs the other way.
std::vector<Vec2> arc(Vec2 centre, float radius, float a0, float a1) {
    std::vector<Vec2> points;
    for (int i = 0; i <= arc_segments; ++i) {
        float const a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(arc_segments);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return points;
}

// A closed rounded rectangle's outline, each corner a quarter circle.
std::vector<Vec2> rounded_rect_path(Rect const& r, float radius) {
    constexpr float pi = std::numbers::pi_v<float>;
    // No more than half the shorter side, or neighbouring corners would overlap: a 10 by 40
    // rectangle gets at most 5. The sides must not be negative, as std::clamp needs its bounds in
    // order.
    radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) / 2.0f);
    struct Corner {
        Vec2 centre;
        float start;
    };
    // Clockwise from the top left, each quarter starting at the angle where the one before ended.
    // The straight sides arise from joining one corner's last point to the next one's first, and
    // the caller's closed stroke adds the left side.
    Corner const corners[] = {
        {{r.min.x + radius, r.min.y + radius}, pi},
        {{r.max.x - radius, r.min.y + radius}, 1.5f * pi},
        {{r.max.x - radius, r.max.y - radius}, 0.0f},
        {{r.min.x + radius, r.max.y - radius}, 0.5f * pi},
    };
    std::vector<Vec2> points;
    for (Corner const& corner : corners)
        for (int i = 0; i <= corner_segments; ++i) {
            float const a = corner.start + (pi / 2.0f) * static_cast<float>(i) / static_cast<float>(corner_segments);
            points.push_back({corner.centre.x + radius * std::cos(a), corner.centre.y + radius * std::sin(a)});
        }
    return points;
}

float icon_stroke(Icon icon) {
    switch (icon.kind()) {
    case Icon::Check:
    case Icon::ArrowRight: return 2.8f;
    case Icon::Cross:
    case Icon::ReturnArrow: return 2.6f;
    case Icon::Microphone:
    case Icon::Speaker:
    case Icon::SmallWave:
    case Icon::LargeWave: return 2.4f;
    }
    return 2.4f;
}

} // namespace

void Icon::paint(Painter& painter, Vec2 centre, float size, Colour colour) const {
    constexpr float pi = std::numbers::pi_v<float>;
    float const u = size / icon_grid;
    float const width = u * icon_stroke(*this);
    // Turns away zero, negative and NaN sizes in one test.
    if (!(width > 0.0f))
        return;
    // Grid positions are offsets from the icon's centre, so the grid runs from -12 to 12 both
    // ways.
    auto const at = [&](float gx, float gy) { return Vec2{centre.x + u * gx, centre.y + u * gy}; };
    auto const open = [&](std::vector<Vec2> const& points) { painter.stroke_path(points, false, width, colour); };
    auto const grid_arc = [&](float cx, float cy, float radius, float a0, float a1) {
        return arc(at(cx, cy), u * radius, a0, a1);
    };
    switch (kind_) {
    case Icon::Microphone:
        // The corner radius is rounded to a whole number and may then exceed half the body's
        // width: at size 30 it goes from 3.75 to 4, and rounded_rect_path brings it back to 3.75.
        painter.stroke_path(
            rounded_rect_path({at(-3, -9).x, at(-3, -9).y, at(3, 3).x, at(3, 3).y}, std::round(3.0f * u)), true, width,
            colour);
        // From pi down to 0 the arc passes below its centre, forming a cradle whose lowest point,
        // (0, 6), is where the stem begins.
        open(grid_arc(0, -1, 7, pi, 0));
        open({at(0, 6), at(0, 9)});
        return;
    case Icon::Check: open({at(-7, 0.5f), at(-2.5f, 5), at(7, -4.5f)}); return;
    case Icon::Cross:
        open({at(-6, -6), at(6, 6)});
        open({at(6, -6), at(-6, 6)});
        return;
    case Icon::Speaker: open({at(-8, -3), at(-8, 3), at(-4, 3), at(1, 7), at(1, -7), at(-4, -3), at(-8, -3)}); return;
    // The ends come out at about (4.5, -3.5) and (4.5, 3.5); those of the large wave at about (7,
    // -6.5) and (7, 6.5).
    case Icon::SmallWave: open(grid_arc(0.93f, 0, 5, -0.775f, 0.775f)); return;
    case Icon::LargeWave: open(grid_arc(0.78f, 0, 9, -0.807f, 0.807f)); return;
    case Icon::ArrowRight:
        open({at(-7, 0), at(7, 0)});
        open({at(1, -6), at(7, 0), at(1, 6)});
        return;
    case Icon::ReturnArrow:
        open({at(-3, -5), at(-8, 0), at(-3, 5)});
        open({at(-8, 0), at(2, 0)});
        // Starts at (2, 0), where the shaft ends, and bends down to (8, 6).
        open(grid_arc(2, 6, 6, -pi / 2.0f, 0));
        return;
    }
}

// ---------------------------------------------------------------- tail

std::array<Vec2, 11> fillet(Vec2 corner, Vec2 d1, Vec2 d2, float radius) {
    // Rounds the corner between two rays leaving it along d1 and d2, which must have length 1 and
    // not point the same way. The circle touches each ray at distance t and has its centre m on
    // the bisector; at a right angle with radius 12, t is 12 and m lies about 17 from the corner.
    // The points run from the d1 side to the d2 side.
    constexpr float pi = std::numbers::pi_v<float>;
    // Rounding can push the product slightly past 1, where acos gives NaN.
    float const dot = std::clamp(d1.x * d2.x + d1.y * d2.y, -1.0f, 1.0f);
    float const half = std::acos(dot) / 2.0f;
    float const t = radius / std::tan(half);
    Vec2 b = d1 + d2;
    float const length = std::hypot(b.x, b.y);
    // Opposite rays add up to zero and have no direction to scale.
    if (length > 0.0f)
        b = b * (1.0f / length);
    Vec2 const m = corner + b * (radius / std::sin(half));
    auto const angle_of = [](Vec2 v) { return std::atan2(v.y, v.x); };
    float const a0 = angle_of(corner + d1 * t - m);
    float sweep = angle_of(corner + d2 * t - m) - a0;
    // Takes the short way round, since atan2 jumps at pi: from 170 to -170 degrees the difference
    // is -340, which becomes 20.
    if (sweep > pi)
        sweep -= 2.0f * pi;
    else if (sweep < -pi)
        sweep += 2.0f * pi;
    std::array<Vec2, 11> points{};
    for (int i = 0; i <= 10; ++i) {
        float const a = a0 + static_cast<float>(i) * sweep / 10.0f;
        points[static_cast<std::size_t>(i)] = {m.x + radius * std::cos(a), m.y + radius * std::sin(a)};
    }
    return points;
}

// Works out the tail once, as if it pointed down from the panel, and lets `place` move it to its
// position and mirror it when it points up.
TailShapes tail_shapes(Rect const& tail, bool tail_below) {
    auto const unit = [](Vec2 from, Vec2 to) {
        Vec2 const d = to - from;
        return d * (1.0f / std::hypot(d.x, d.y));
    };
    // Tail coordinates: x across the tail from its left edge, y away from the
    // panel. The base corners lie on the middle line of the panel's border.
    Vec2 const a{0.0f, -1.5f};  // base, left
    Vec2 const b{14.0f, 26.5f}; // tip
    Vec2 const c{40.0f, -1.5f}; // base, right
    // The base corners are rounded on the outer side, between the border and the tail's slope, so
    // the outline starts at about x = -7.4 and ends at about 45.2, beyond the base corners
    // themselves.
    auto const fa = fillet(a, {-1.0f, 0.0f}, unit(a, b), tail_base_rounding);
    auto const fb = fillet(b, unit(b, a), unit(b, c), tail_tip_rounding);
    auto const fc = fillet(c, {1.0f, 0.0f}, unit(c, b), tail_base_rounding);
    std::vector<Vec2> outline(fa.begin(), fa.end());
    outline.insert(outline.end(), fb.begin(), fb.end());
    // Reversed because fc was built from the border towards the slope, while the outline arrives
    // from the tip.
    outline.insert(outline.end(), fc.rbegin(), fc.rend());

    // The edge of `tail` that meets the panel. With it at 300 and the tail below, the unrounded
    // tip lands at 326.5; with it at 100 and the tail above, at 73.5.
    float const base = tail_below ? tail.min.y : tail.max.y;
    float const s = tail_below ? 1.0f : -1.0f;
    auto const place = [&](Vec2 p) { return Vec2{tail.min.x + p.x, base + s * p.y}; };

    std::vector<Vec2> polygon = outline;
    polygon.push_back({outline.back().x, -tail_fill_depth});
    polygon.push_back({outline.front().x, -tail_fill_depth});

    // The fill is a fan of triangles around a point 2 inside the panel, in
    // line with the tip.
    TailShapes shapes;
    // A fan fills the shape properly only if its centre sees every edge, so changes to the corners
    // or the fill depth have to keep that true.
    Vec2 const fan_centre{b.x, -2.0f};
    shapes.fill.vertices.push_back({place(fan_centre), {}, colours::panel});
    for (Vec2 p : polygon)
        shapes.fill.vertices.push_back({place(p), {}, colours::panel});
    auto const n = static_cast<std::uint32_t>(polygon.size());
    // Vertex 0 is the centre and the polygon's points are 1 to n; with 35 points the last triangle
    // is 0, 35, 1, which closes the fan.
    for (std::uint32_t k = 1; k <= n; ++k)
        shapes.fill.indices.insert(shapes.fill.indices.end(), {0u, k, k == n ? 1u : k + 1});
    // Leaves out the two points inside the panel, so that the stroke in finish stays open at the
    // base.
    for (Vec2 p : outline)
        shapes.outline.push_back(place(p));
    return shapes;
}

} // namespace mirtel::ui
