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
    std::vector<PanelButton> buttons;
};

void paint_message_panel(PanelPainter& panel, MessagePanel const& message) {
    panel.text(message.title, Font::bold(message.title_size), colours::white);
    panel.cursor_y += 8.0f;
    panel.text(message.body, Font::regular(23.0f), colours::muted_text);
    panel.cursor_y += 22.0f;
    panel.buttons(message.buttons);
}

void paint_not_heard_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.not_heard_title,
                                38.0f,
                                t.not_heard_body,
                                {{command::Retry{}, std::string(t.try_again), PanelButtonStyle::Primary, true,
                                  PanelButtonSize::Medium, Icon::Microphone},
                                 {command::Cancel{}, std::string(t.cancel), PanelButtonStyle::Secondary, false,
                                  PanelButtonSize::Small, Icon::Cross}}});
}

void paint_problem_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.problem_title,
                                38.0f,
                                t.problem_body,
                                {{command::Retry{}, std::string(t.try_again), PanelButtonStyle::Primary, true,
                                  PanelButtonSize::Medium, std::nullopt},
                                 {command::Close{}, std::string(t.close), PanelButtonStyle::Secondary, false,
                                  PanelButtonSize::Small, std::nullopt}}});
}

void paint_cannot_help_panel(PanelPainter& panel) {
    InterfaceTexts const& t = panel.texts();
    paint_message_panel(panel, {t.cannot_help_title,
                                36.0f,
                                t.cannot_help_body,
                                {{command::Close{}, std::string(t.close), PanelButtonStyle::Secondary, true,
                                  PanelButtonSize::Small, std::nullopt}}});
}

void paint_done_panel(PanelPainter& panel, std::optional<std::string> const& message) {
    Heading heading{{{panel.texts().done, Font::bold(42.0f), colours::white}},
                    badge::SuccessIcon{Icon::Check},
                    56.0f,
                    34.0f,
                    20.0f,
                    4.0f,
                    0.0f};
    if (message)
        heading.lines.push_back({*message, Font::regular(23.0f), colours::muted_text});
    heading.paint(panel);
}

void step_heading(PanelPainter& panel, std::optional<Badge> badge, std::string_view instruction,
                  std::optional<std::string> const& detail) {
    panel.cursor_y += 4.0f;
    Heading heading{{{instruction, Font::bold(34.0f), colours::white}}, badge, 56.0f, 32.0f, 20.0f, 6.0f, 8.0f};
    if (detail)
        heading.lines.push_back({*detail, Font::regular(22.0f), colours::muted_text});
    heading.paint(panel);
}

Badge step_badge(bool recovery, std::uint32_t step_number) {
    if (recovery)
        return badge::StepIcon{Icon::ReturnArrow};
    return badge::StepNumber{step_number};
}

void paint_manual_step_panel(PanelPainter& panel, std::uint32_t step_number, session::ManualStep const& step) {
    step_heading(panel, step_badge(step.recovery, step_number), step.instruction, step.detail);
    panel.cursor_y += 18.0f;
    panel.buttons({{command::Next{}, std::string(panel.texts().next), PanelButtonStyle::Primary, true,
                    PanelButtonSize::Large, Icon::ArrowRight}});
}

void paint_listening_panel(PanelPainter& panel, std::vector<float> const& levels, double time) {
    panel.min_height = 340.0f;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.how_can_i_help, Font::bold(38.0f), colours::white);
    panel.cursor_y += 4.0f;
    panel.text(t.listening, Font::regular(23.0f), colours::muted_text);
    float const wave_top =
        std::max(panel.cursor_y, panel.layout().panel.min.y + 340.0f - 3.0f - panel.padding() - 150.0f);
    float const cy = wave_top + 30.0f;
    float const loudness = listening_loudness(levels);
    float const shown = std::clamp(panel.area().animate_value("voice_wave_loudness", loudness, 0.6f), 0.0f, 1.0f);
    float const amplitude = 0.4f + 0.6f * shown;
    float const middle = (panel.content_left() + panel.content_right()) / 2.0f;
    for (std::size_t i = 0; i < bar_heights.size(); ++i) {
        float const half = listening_bar_half_height(i, amplitude, time);
        float const x = middle - 146.5f + 15.0f * static_cast<float>(i);
        panel.painter().fill_rect({x, cy - half, x + 8.0f, cy + half}, 4.0f, colours::amber);
    }
    panel.cursor_y = wave_top + 60.0f + 22.0f;
    panel.buttons({{command::StopListening{}, std::string(t.done_speaking), PanelButtonStyle::Primary, true,
                    PanelButtonSize::Medium, Icon::Check}});
}

void paint_quoted_request(PanelPainter& panel, std::string_view request) {
    Painter& painter = panel.painter();
    TextLayout const open = layout_text(painter, "“", Font::bold(40.0f));
    TextLayout const close = layout_text(painter, "”", Font::bold(40.0f));
    float const q = std::max(open.width(), close.width());
    TextLayout const text =
        layout_text(painter, request, Font::regular(23.0f),
                    {.wrap_width = panel.content_width() - 2.0f * (8.0f + q), .row_height = 30.0f, .max_rows = 4});
    float const y0 = panel.cursor_y + (150.0f - text.height()) / 2.0f;
    paint_text(painter, {panel.content_left(), y0 - 4.0f}, open, colours::amber);
    paint_text(painter, {panel.content_left() + q + 8.0f, y0}, text, colours::muted_text);
    paint_text(painter, {panel.content_right() - close.width(), y0 + text.height() - 34.0f}, close, colours::amber);
}

void paint_looking_panel(PanelPainter& panel, std::optional<std::string_view> request, double time) {
    panel.min_height = 340.0f;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.looking, Font::bold(38.0f), colours::white);
    panel.cursor_y += 4.0f;
    Rect const line{panel.content_left(), panel.cursor_y, panel.content_right(), panel.cursor_y + 30.0f};
    Anchor const anchor{Align::Start, Align::Centre};
    if (request) {
        std::vector<std::string_view> const lines = views_of(t.looking_lines);
        paint_rotating_line(panel.painter(), line, anchor, lines, 23.0f, time);
    } else {
        std::string_view const lines[] = {t.just_a_moment};
        paint_rotating_line(panel.painter(), line, anchor, lines, 23.0f, time);
    }
    panel.cursor_y =
        std::max(panel.layout().panel.min.y + 340.0f - 3.0f - panel.padding() - 150.0f, panel.cursor_y + 30.0f);
    if (request)
        paint_quoted_request(panel, *request);
    panel.cursor_y += 150.0f;
}

void paint_checking_panel(PanelPainter& panel, double time) {
    panel.min_height = 160.0f;
    InterfaceTexts const& t = panel.texts();
    panel.text(t.checking_again, Font::bold(38.0f), colours::white);
    float const top = std::max(panel.cursor_y, panel.layout().panel.min.y + 160.0f - 3.0f - panel.padding() - 30.0f);
    std::vector<std::string_view> const lines = views_of(t.checking_lines);
    paint_rotating_line(panel.painter(), {panel.content_left(), top, panel.content_right(), top + 30.0f},
                        {Align::Start, Align::Centre}, lines, 23.0f, time);
    panel.cursor_y = top + 30.0f;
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
    std::size_t const count = std::min<std::size_t>(8, levels.size());
    float sum = 0.0f;
    for (float level : levels.last(count))
        sum += level;
    float const mean = sum / static_cast<float>(std::max<std::size_t>(count, 1));
    return std::sqrt(std::clamp(mean / 0.3f, 0.0f, 1.0f));
}

float listening_bar_half_height(std::size_t bar, float amplitude, double time) {
    float const t = static_cast<float>(std::fmod(time, 3600.0));
    float const m = (0.5f - 0.5f * std::cos((t - bar_offsets[bar]) * std::numbers::pi_v<float> / 0.8f)) * 0.55f + 0.45f;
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
    float const cycle = 3.0f * static_cast<float>(lines.size());
    float const t = static_cast<float>(std::fmod(time, 3600.0));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        float turn = std::fmod(t - 3.0f * static_cast<float>(k), cycle);
        if (turn < 0.0f)
            turn += cycle;
        float const p = turn / cycle;
        float alpha = 0.0f;
        float offset = 0.0f;
        if (p < 0.05f) {
            alpha = p / 0.05f;
            offset = (1.0f - alpha) * 6.0f;
        } else if (p < 0.3f) {
            alpha = 1.0f;
        } else if (p < 0.35f) {
            float const b = (p - 0.3f) / 0.05f;
            alpha = 1.0f - b;
            offset = -6.0f * b;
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
    PanelPainter panel = PanelPainter::begin(area, layout, texts, has_step_padding(phase) ? 20.0f : 28.0f);
    std::visit(PhasePanel{panel, time}, phase);
    PanelOutcome outcome = panel.finish();
    if (!outcome.clicked)
        outcome.clicked = pill_command;
    return outcome;
}

} // namespace mirtel::ui
