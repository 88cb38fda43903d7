#pragma once

#include "mirtel/session/phase.h"
#include "mirtel/session/state.h"
#include "mirtel/ui/panel_painter.h"

#include <optional>
#include <span>
#include <string_view>

namespace mirtel::ui {

// The pills and the panel of a phase, once per panel-window frame; nothing
// for a phase without panel (idle, hidden).
std::optional<PanelOutcome> paint_panel(DrawingArea& area, PanelLayout const& layout, session::Phase const& phase,
                                        session::SpeechState speech, InterfaceTexts const& texts, double time);

enum class Align : std::uint8_t {
    Start,
    Centre,
    End
};
struct Anchor {
    Align horizontal = Align::Start;
    Align vertical = Align::Start;
};

// One of several lines at a time, each fading in and out in its turn; a
// single line stays still.
void paint_rotating_line(Painter& painter, Rect const& rect, Anchor anchor, std::span<std::string_view const> lines,
                         float font_size, double time);

// The half height in points of listening bar `bar` (0 is the leftmost) at
// time `time` for a given amplitude.
float listening_bar_half_height(std::size_t bar, float amplitude, double time);
// The loudness the listening wave aims at, from the latest input levels.
float listening_loudness(std::span<float const> levels);

} // namespace mirtel::ui
