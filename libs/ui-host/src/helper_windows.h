#pragma once

#include "mirtel/session/duration.h"

#include <functional>

// What the host says of the helper's windows, whichever draws them: where
// one lies on the screen, how high it stays above the other windows, and
// how a frame of it is painted and asks for the next.

namespace mirtel::ui_host {

class BaseLayerBuilder;

// How long a frame wants to wait before its window is drawn again; the
// largest duration (no_redraw) when it wants no redraw.
using RedrawDelay = session::Duration;
inline constexpr RedrawDelay no_redraw = RedrawDelay::max();

// A rectangle of the X screen in pixels (at scale 1, points): x and y from
// its top-left corner, y growing downwards.
struct WindowFrame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(WindowFrame const&, WindowFrame const&) = default;
};

// Draws one frame of a window. It runs on the main thread with the window's
// ImGui context current, between ImGui::NewFrame and ImGui::Render, inside
// one ImGui window that covers the whole X window (no decoration, no
// background, no padding): ImGui::GetWindowDrawList() is the drawing area.
// It draws the whole window, fully transparent until painted, and returns
// the delay after which it wants the next frame; what lies under everything
// else goes to `base_layer` (ImGuiDrawingArea offers it there). ImGui blends
// straight alpha: give it colours with their channels not multiplied by the
// alpha (theme::straight_alpha).
using PaintCallback = std::function<RedrawDelay(BaseLayerBuilder& base_layer)>;

// Above the other windows, a higher level stays above a lower one.
inline constexpr int overlay_level = 25;
inline constexpr int menu_level = 27;

} // namespace mirtel::ui_host
