#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/gpu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

struct ImDrawList;
struct ImGuiContext;

namespace mirtel::ui {

// How long the scene wants to wait before the window is drawn again; the
// largest duration (no_redraw) when it wants no redraw.
using RedrawDelay = session::Duration;
inline constexpr RedrawDelay no_redraw = RedrawDelay::max();

// Draws one frame of a window. It runs on the main thread with the window's
// ImGui context current, between ImGui::NewFrame and ImGui::Render, inside
// one ImGui window that covers the whole helper window (no decoration, no
// background, no padding): ImGui::GetWindowDrawList() is the drawing area
// and widgets may be used. It draws the whole window, which starts fully
// transparent, and returns the delay after which the scene wants the next
// frame. ImGui blends straight alpha: give it colours with their channels
// not multiplied by the alpha (theme::straight_alpha).
using PaintCallback = std::function<RedrawDelay()>;

// One of the two helper windows: an override-redirect X window with a
// 32-bit ARGB visual, kept above the other windows, with its own ImGui
// context (the helper's fonts installed) rendered through the Gpu's OpenGL
// context, cleared to transparent and composited with premultiplied alpha.
// Main thread only.
class HelperWindow {
public:
    // The overlay: covers `frame` (the primary display) and lets every click
    // through until set_clickable(true). Hidden until show().
    static support::Result<std::unique_ptr<HelperWindow>> create_overlay(Gpu& gpu, WindowFrame frame,
                                                                         std::string_view title);
    // The panel: stays above the overlay, takes clicks without taking the
    // input focus, and stays hidden until show().
    static support::Result<std::unique_ptr<HelperWindow>> create_panel(Gpu& gpu, std::string_view title);
    ~HelperWindow();
    HelperWindow(HelperWindow const&) = delete;
    HelperWindow& operator=(HelperWindow const&) = delete;

    // Runs one frame: the queued mouse events (at most one change of the
    // button per frame; with more left, another frame is requested at once),
    // the callback, the cursor (the pointing hand when ImGui asks for
    // ImGuiMouseCursor_Hand, else the arrow), then renders and presents.
    // Gives the callback's redraw delay.
    RedrawDelay paint(Gpu& gpu, double frame_time, PaintCallback const& callback);

    // The frame last set (at creation: the overlay's frame, the panel's
    // (0, 0, 1, 1)).
    WindowFrame frame() const;
    // Moves and resizes the window (sizes below one point count as one).
    void set_frame(WindowFrame frame);

    // Maps the window and raises it to its place above the other windows.
    void show();
    // Unmaps the window.
    void hide();
    bool visible() const;

    // Whether the window takes mouse events; when it does not, clicks go to
    // the windows below.
    void set_clickable(bool clickable);

    // The window's ImGui context.
    ImGuiContext* gui_context() const;

    // Makes a texture from premultiplied RGBA pixels (rows top to bottom) for
    // this window's draw lists and gives its ImTextureID; it lives as long as
    // the window. Draw it between begin_premultiplied_blending and
    // end_premultiplied_blending.
    void* create_texture(std::span<std::uint8_t const> rgba, int width, int height);

    // The X window, for tests.
    unsigned long x_window() const;

    struct Impl;

private:
    explicit HelperWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Draw-list commands between these two blend premultiplied colours (the
// helper's own textures) instead of ImGui's straight alpha.
void begin_premultiplied_blending(ImDrawList& draw_list);
void end_premultiplied_blending(ImDrawList& draw_list);

} // namespace mirtel::ui
