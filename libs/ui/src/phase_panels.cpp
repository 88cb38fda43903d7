#include "mirtel/ui/phase_panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace mirtel::ui {

namespace {

using session::SpeechState;
namespace phase = session::phase;
namespace command = session::command;

constexpr float panel_padding = 28.0f;
constexpr float step_panel_padding = 20.0f; // click steps, manual steps and indications

// Font sizes: titles and headings bold, the rest regular.
constexpr float title_size = 38.0f;
constexpr float cannot_help_title_size = 36.0f;
constexpr float done_title_size = 42.0f;
constexpr float instruction_size = 34.0f;
constexpr float detail_size = 22.0f;
constexpr float body_size = 23.0f; // message bodies, status lines, the request, the done message

// Vertical spaces.
constexpr float title_gap = 8.0f;                // between a message's title and its body
constexpr float buttons_gap = 22.0f;             // above the button row of a message or the listening panel
constexpr float status_gap = 4.0f;               // between a title and its status line
constexpr float step_heading_top = 4.0f;         // added above a step's heading
constexpr float manual_step_buttons_gap = 18.0f; // between a manual step's heading and its button

// The round badge of the done and step headings.
constexpr float badge_size = 56.0f;
constexpr float badge_gap = 20.0f; // between the badge and the heading's lines

// The least heights of the panels that show a status.
constexpr float tall_panel_height = 340.0f; // listening and looking
constexpr float checking_panel_height = 160.0f;

constexpr float status_line_height = 30.0f;

// The listening wave: a band of bars, a gap and the button row make up the
// block at the bottom of the listening panel.
constexpr float wave_height = 60.0f;
constexpr float wave_block_height = 150.0f; // the band, buttons_gap and the 68-high button row
constexpr float bar_width = 8.0f;
constexpr float bar_pitch = 15.0f;
constexpr float bar_rounding = 4.0f;
constexpr float wave_half_width = 146.5f;    // half the 293 points the bars span
constexpr float loudness_travel_time = 0.6f; // seconds the shown loudness takes to follow
constexpr std::size_t loudness_levels = 8;   // the latest input levels the loudness averages
constexpr float full_loudness_level = 0.3f;  // a mean level this high is full loudness
constexpr float bar_half_period = 0.8f;      // seconds; each bar breathes in 1.6 s

// The quoted request in the looking panel: quote marks either side of the
// text, the block centred vertically in its place.
constexpr float quote_size = 40.0f;
constexpr float quote_gap = 8.0f; // between a quote mark and the text
constexpr float request_row_height = 30.0f;
constexpr std::size_t request_max_rows = 4;
constexpr float request_block_height = 150.0f;
constexpr float open_quote_rise = 4.0f;   // the opening mark's top above the text's top
constexpr float close_quote_lift = 34.0f; // the closing mark's top above the text's bottom

// Rotating lines: each line has a turn of this many seconds; the fractions are
// of the whole cycle of all the lines' turns.
constexpr float line_turn_seconds = 3.0f;
constexpr float fade_length = 0.05f; // fading in, and fading out
constexpr float fade_out_start = 0.3f;
constexpr float fade_out_end = 0.35f;
constexpr float line_rise = 6.0f; // how far a line rises while fading in, and again while fading out

// The clock wraps every hour, a whole number of the animations' cycles, so
// that a 32-bit float keeps it precise.
constexpr double clock_wrap = 3600.0;

// The listening wave's 20 bars, left to right: each bar's height in points at
// full amplitude, and its phase offset in seconds (0.13 × i modulo 0.8).
constexpr std::array<float, 20> bar_heights{14, 26, 44, 30, 54, 38, 20, 48, 58, 34,
                                            46, 24, 40, 52, 28, 36, 18, 42, 22, 12};
constexpr std::array<float, 20> bar_offsets{0,    0.13f, 0.26f, 0.39f, 0.52f, 0.65f, 0.78f, 0.11f, 0.24f, 0.37f,
                                            0.5f, 0.63f, 0.76f, 0.09f, 0.22f, 0.35f, 0.48f, 0.61f, 0.74f, 0.07f};

template <class Lines>
std::vector<std::string_view> views_of(Lines const& lines) {
    std::vector<std::string_view> views;
    for (auto const& line : lines)
        views.emplace_back(line);
    return views;
}

struct MessagePanel {
    std::string_view title;
    float title_size;
    std::string_view body;
    std::vector<PanelButton> buttons; // each: command, label, style, fill, size, icon
};

void paint_message_panel(PanelPainter& panel, MessagePanel const& message) {
    panel.text(message.title, Font::bold(message.title_size), colours::white);
    panel.cursor_y += title_gap;
    panel.text(message.body, Font::regular(body_size), colours::muted_text);
    panel.cursor_y += buttons_gap;
    panel.buttons(message.buttons);
}

void paint_not_heard_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.not_heard_title,
                                title_size,
                                t.not_heard_body,
                                {{command::Retry{}, std::string(t.try_again), PanelButtonStyle::Primary, true,
                                  PanelButtonSize::Medium, Icon::Microphone},
                                 {command::Cancel{}, std::string(t.cancel), PanelButtonStyle::Secondary, false,
                                  PanelButtonSize::Small, Icon::Cross}}});
}

void paint_problem_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.problem_title,
                                title_size,
                                t.problem_body,
                                {{command::Retry{}, std::string(t.try_again), PanelButtonStyle::Primary, true,
                                  PanelButtonSize::Medium, std::nullopt},
                                 {command::Close{}, std::string(t.close), PanelButtonStyle::Secondary, false,
                                  PanelButtonSize::Small, std::nullopt}}});
}

void paint_cannot_help_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.cannot_help_title,
                                cannot_help_title_size,
                                t.cannot_help_body,
                                {{command::Close{}, std::string(t.close), PanelButtonStyle::Secondary, true,
                                  PanelButtonSize::Small, std::nullopt}}});
}

void paint_done_panel(PanelPainter& panel, std::optional<std::string> const& message) {
    Heading heading{.lines = {{panel.texts().done, Font::bold(done_title_size), colours::white}},
                    .badge = badge::SuccessIcon{Icon::Check},
                    .badge_size = badge_size,
                    .icon_size = 34.0f,
                    .gap = badge_gap,
                    .line_spacing = 4.0f,
                    .indent = 0.0f};
    if (message)
        heading.lines.push_back({*message, Font::regular(body_size), colours::muted_text});
    heading.paint(panel);
}

void step_heading(PanelPainter& panel, std::optional<Badge> badge, std::string_view instruction,
                  std::optional<std::string> const& detail, float room_below = 0.0f) {
    panel.cursor_y += step_heading_top;
    Heading heading{.lines = {{instruction, Font::bold(instruction_size), colours::white}},
                    .badge = badge,
                    .badge_size = badge_size,
                    .icon_size = 32.0f,
                    .gap = badge_gap,
                    .line_spacing = 6.0f,
                    .indent = 8.0f,
                    .room_below = room_below};
    if (detail)
        heading.lines.push_back({*detail, Font::regular(detail_size), colours::muted_text});
    heading.paint(panel);
}

Badge step_badge(bool recovery, std::uint32_t step_number) {
    if (recovery)
        return badge::StepIcon{Icon::ReturnArrow};
    return badge::StepNumber{step_number};
}

void paint_manual_step_panel(PanelPainter& panel, std::uint32_t step_number, session::ManualStep const& step) {
    // However long the step, its button stays in the panel.
    step_heading(panel, step_badge(step.recovery, step_number), step.instruction, step.detail,
                 manual_step_buttons_gap + button_metrics(PanelButtonSize::Large).height);
    panel.cursor_y += manual_step_buttons_gap;
    panel.buttons({{command::Next{}, std::string(panel.texts().next), PanelButtonStyle::Primary, true,
                    PanelButtonSize::Large, Icon::ArrowRight}});
}

void paint_listening_panel(PanelPainter& panel, std::vector<float> const& levels, double time) {
    panel.min_height = tall_panel_height;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.how_can_i_help, Font::bold(title_size), colours::white);
    panel.cursor_y += status_gap;
    panel.text(t.listening, Font::regular(body_size), colours::muted_text);
    // The wave and the button sit at the bottom of a panel of the least height.
    float const wave_top = std::max(panel.cursor_y, panel.layout().panel.min.y + tall_panel_height - panel_border -
                                                        panel.padding() - wave_block_height);
    float const cy = wave_top + wave_height / 2.0f;
    float const loudness = listening_loudness(levels);
    float const shown =
        std::clamp(panel.area().animate_value("voice_wave_loudness", loudness, loudness_travel_time), 0.0f, 1.0f);
    // From 0.4 of the bars' heights in silence to their full heights.
    float const amplitude = 0.4f + 0.6f * shown;
    float const middle = (panel.content_left() + panel.content_right()) / 2.0f;
    for (std::size_t i = 0; i < bar_heights.size(); ++i) {
        float const half = listening_bar_half_height(i, amplitude, time);
        float const x = middle - wave_half_width + bar_pitch * static_cast<float>(i);
        panel.painter().fill_rect({x, cy - half, x + bar_width, cy + half}, bar_rounding, colours::amber);
    }
    panel.cursor_y = wave_top + wave_height + buttons_gap;
    panel.buttons({{command::StopListening{}, std::string(t.done_speaking), PanelButtonStyle::Primary, true,
                    PanelButtonSize::Medium, Icon::Check}});
}

void paint_quoted_request(PanelPainter& panel, std::string_view request) {
    Painter& painter = panel.painter();
    TextLayout const open = layout_text(painter, "“", Font::bold(quote_size));
    TextLayout const close = layout_text(painter, "”", Font::bold(quote_size));
    float const q = std::max(open.width(), close.width());
    TextLayout const text = layout_text(painter, request, Font::regular(body_size),
                                        {.wrap_width = panel.content_width() - 2.0f * (quote_gap + q),
                                         .row_height = request_row_height,
                                         .max_rows = request_max_rows});
    float const y0 = panel.cursor_y + (request_block_height - text.height()) / 2.0f;
    paint_text(painter, {panel.content_left(), y0 - open_quote_rise}, open, colours::amber);
    paint_text(painter, {panel.content_left() + q + quote_gap, y0}, text, colours::muted_text);
    paint_text(painter, {panel.content_right() - close.width(), y0 + text.height() - close_quote_lift}, close,
               colours::amber);
}

void paint_looking_panel(PanelPainter& panel, std::optional<std::string_view> request, double time) {
    panel.min_height = tall_panel_height;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.looking, Font::bold(title_size), colours::white);
    panel.cursor_y += status_gap;
    Rect const line{panel.content_left(), panel.cursor_y, panel.content_right(), panel.cursor_y + status_line_height};
    Anchor const anchor{Align::Start, Align::Centre};
    if (request) {
        std::vector<std::string_view> const lines = views_of(t.looking_lines);
        paint_rotating_line(panel.painter(), line, anchor, lines, body_size, time);
    } else {
        std::string_view const lines[] = {t.just_a_moment};
        paint_rotating_line(panel.painter(), line, anchor, lines, body_size, time);
    }
    // The request's block sits at the bottom of a panel of the least height,
    // and stays empty without a request.
    panel.cursor_y =
        std::max(panel.layout().panel.min.y + tall_panel_height - panel_border - panel.padding() - request_block_height,
                 panel.cursor_y + status_line_height);
    if (request)
        paint_quoted_request(panel, *request);
    panel.cursor_y += request_block_height;
}

void paint_checking_panel(PanelPainter& panel, double time) {
    panel.min_height = checking_panel_height;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.checking_again, Font::bold(title_size), colours::white);
    // The status line sits at the bottom of a panel of the least height.
    float const top = std::max(panel.cursor_y, panel.layout().panel.min.y + checking_panel_height - panel_border -
                                                   panel.padding() - status_line_height);
    std::vector<std::string_view> const lines = views_of(t.checking_lines);
    paint_rotating_line(panel.painter(), {panel.content_left(), top, panel.content_right(), top + status_line_height},
                        {Align::Start, Align::Centre}, lines, body_size, time);
    panel.cursor_y = top + status_line_height;
}

bool has_step_padding(session::Phase const& phase) {
    return std::holds_alternative<phase::ClickStep>(phase) || std::holds_alternative<phase::ManualStep>(phase) ||
           std::holds_alternative<phase::Indication>(phase);
}

struct PhasePanel {
    PanelPainter& panel;
    double time;

    void operator()(phase::Idle const&) const {}
    void operator()(phase::Hidden const&) const {}
    void operator()(phase::Listening const& p) const { paint_listening_panel(panel, p.levels, time); }
    void operator()(phase::Transcribing const&) const { paint_looking_panel(panel, std::nullopt, time); }
    void operator()(phase::Misheard const&) const { paint_not_heard_panel(panel); }
    void operator()(phase::Thinking const& p) const { paint_looking_panel(panel, p.request, time); }
    void operator()(phase::LookingAgain const&) const { paint_checking_panel(panel, time); }
    void operator()(phase::ClickStep const& p) const {
        step_heading(panel, step_badge(p.step.recovery, p.step_number), p.step.instruction, p.step.detail);
    }
    void operator()(phase::ManualStep const& p) const { paint_manual_step_panel(panel, p.step_number, p.step); }
    void operator()(phase::Indication const& p) const {
        step_heading(panel, std::nullopt, p.indication.text, p.indication.detail);
    }
    void operator()(phase::Done const& p) const { paint_done_panel(panel, p.message); }
    void operator()(phase::CannotHelp const&) const { paint_cannot_help_panel(panel); }
    void operator()(phase::Problem const&) const { paint_problem_panel(panel); }
};

Vec2 anchor_point(Rect const& rect, Anchor anchor) {
    auto const pick = [](Align align, float min, float centre, float max) {
        return align == Align::Start ? min : align == Align::Centre ? centre : max;
    };
    return {pick(anchor.horizontal, rect.min.x, centre(rect).x, rect.max.x),
            pick(anchor.vertical, rect.min.y, centre(rect).y, rect.max.y)};
}

void paint_anchored(Painter& painter, Vec2 at, Anchor anchor, std::string_view line, float font_size, Colour colour) {
    TextLayout const text = layout_text(painter, line, Font::regular(font_size));
    auto const offset = [](Align align, float size) {
        return align == Align::Start ? 0.0f : align == Align::Centre ? size / 2.0f : size;
    };
    paint_text(painter, {at.x - offset(anchor.horizontal, text.width()), at.y - offset(anchor.vertical, text.height())},
               text, colour);
}

} // namespace

float listening_loudness(std::span<float const> levels) {
    std::size_t const count = std::min(loudness_levels, levels.size());
    float sum = 0.0f;
    for (float level : levels.last(count))
        sum += level;
    float const mean = sum / static_cast<float>(std::max<std::size_t>(count, 1));
    return std::sqrt(std::clamp(mean / full_loudness_level, 0.0f, 1.0f));
}

float listening_bar_half_height(std::size_t bar, float amplitude, double time) {
    float const t = static_cast<float>(std::fmod(time, clock_wrap));
    // Between 0.45 and all of the bar's height.
    float const m =
        (0.5f - 0.5f * std::cos((t - bar_offsets[bar]) * std::numbers::pi_v<float> / bar_half_period)) * 0.55f + 0.45f;
    return 0.5f * bar_heights[bar] * m * amplitude;
}

void paint_rotating_line(Painter& painter, Rect const& rect, Anchor anchor, std::span<std::string_view const> lines,
                         float font_size, double time) {
    Vec2 const at = anchor_point(rect, anchor);
    if (lines.empty())
        return;
    if (lines.size() == 1) {
        paint_anchored(painter, at, anchor, lines[0], font_size, colours::muted_text);
        return;
    }
    float const cycle = line_turn_seconds * static_cast<float>(lines.size());
    float const t = static_cast<float>(std::fmod(time, clock_wrap));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        float turn = std::fmod(t - line_turn_seconds * static_cast<float>(k), cycle);
        if (turn < 0.0f)
            turn += cycle;
        float const p = turn / cycle;
        float alpha = 0.0f;
        float offset = 0.0f;
        if (p < fade_length) {
            alpha = p / fade_length;
            offset = (1.0f - alpha) * line_rise;
        } else if (p < fade_out_start) {
            alpha = 1.0f;
        } else if (p < fade_out_end) {
            float const b = (p - fade_out_start) / fade_length;
            alpha = 1.0f - b;
            offset = -line_rise * b;
        } else {
            continue;
        }
        paint_anchored(painter, {at.x, at.y + offset}, anchor, lines[k], font_size, scaled(colours::muted_text, alpha));
    }
}

std::optional<PanelOutcome> paint_panel(DrawingArea& area, PanelLayout const& layout, session::Phase const& phase,
                                        session::SpeechState speech, InterfaceTexts const& texts, double time) {
    if (std::holds_alternative<phase::Idle>(phase) || std::holds_alternative<phase::Hidden>(phase))
        return std::nullopt;
    std::optional<session::Command> pill_command;
    if (layout.pill_row)
        pill_command = Pill::paint_row(area, Pill::for_phase(phase, speech), *layout.pill_row, texts, time);
    PanelPainter panel =
        PanelPainter::begin(area, layout, texts, has_step_padding(phase) ? step_panel_padding : panel_padding);
    std::visit(PhasePanel{panel, time}, phase);
    PanelOutcome outcome = panel.finish();
    if (!outcome.clicked)
        outcome.clicked = pill_command;
    return outcome;
}

} // namespace mirtel::ui
