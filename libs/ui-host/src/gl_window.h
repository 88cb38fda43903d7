#pragma once

#include "glx_context.h"
#include "gui_events.h"
#include "helper_windows.h"
#include "imgui_renderer.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/fonts.h"
#include "mirtel/ui/geometry.h"
#include "mirtel/x11/window_properties.h"
#include "x11_host.h"

#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct ImFontAtlas;
struct ImGuiContext;

namespace mirtel::ui_host {

// A window the helper draws into: an override-redirect X window with a
// 32-bit ARGB visual, kept above the other windows at its level, never
// taking the input focus (a click acts on it while the user's application
// keeps the keyboard), with a GLX context, an ImGui context with the
// helper's fonts, and a renderer of its own. Its colours are premultiplied,
// as the compositing manager blends them. It takes the pointer only inside
// its input area. Main thread only.
class GlWindow final : public HostedWindow {
public:
    // Hidden until show(); takes no clicks until set_input_area(). `type`
    // tells window managers and compositing managers what it is. Made
    // without a compositing manager too: it then shows black where it is
    // transparent. The GLX and renderer failures.
    // `faces` are the fonts its texts are drawn with; they live as long as
    // the program. `baking` (if valid) gives their atlas, baked meanwhile
    // (bake_fonts_meanwhile()); else the window bakes it.
    static support::Result<std::unique_ptr<GlWindow>> create(X11Host& host, GlxVisual const& visual, int level,
                                                             x11::WindowType type, WindowFrame frame,
                                                             std::string_view title,
                                                             std::span<ui::BakedFace const> faces,
                                                             std::future<std::unique_ptr<ImFontAtlas>> baking = {});
    ~GlWindow() override;
    GlWindow(GlWindow const&) = delete;
    GlWindow& operator=(GlWindow const&) = delete;

    // Runs one frame: the queued mouse events (at most one change of the
    // button per frame; see wants_frame()), the callback, the cursor (the
    // pointing hand when ImGui asks for ImGuiMouseCursor_Hand, else the
    // arrow), then renders and presents. Gives the callback's redraw delay.
    RedrawDelay paint(double frame_time, PaintCallback const& callback);
    // Whether the last frame painted nothing at all.
    bool drew_nothing() const { return drew_nothing_; }

    // Mouse events or an exposure wait for a frame (a frame applies at most
    // one change of the button, so a quick click takes two).
    bool wants_frame() const { return exposed_ || !events_.empty(); }
    // Drops the mouse events waiting for a frame and takes the pointer as
    // away from the window: for a window shown again, where what the
    // pointer did before it was hidden no longer applies.
    void forget_pointer();

    // The frame last set.
    WindowFrame frame() const { return frame_; }
    // Moves and resizes the window (sizes below one pixel count as one).
    void set_frame(WindowFrame frame);

    // Maps the window and raises it to its place above the other windows.
    void show();
    // Unmaps the window.
    void hide();
    bool visible() const { return mapped_; }

    // Where the window takes the pointer, in its own points; nowhere when
    // absent, so that every click goes to the windows below. Set on the X
    // server only when it changes.
    void set_input_area(std::optional<ui::Rect> area);

    // Makes a texture from premultiplied RGBA pixels (rows top to bottom) for
    // this window's draw lists; it lives as long as the window. Draw it
    // between begin_premultiplied_blending and end_premultiplied_blending.
    ui::TextureId create_texture(std::span<std::uint8_t const> rgba, int width, int height);
    // A texture of a black image with `alpha` alone (see ImGuiRenderer).
    ui::TextureId create_shade_texture(std::span<std::uint8_t const> alpha, int width, int height);

    ImGuiContext* gui_context() const { return gui_; }
    std::span<ui::BakedFace const> faces() const { return faces_; }

    // HostedWindow
    Window x_window() const override { return window_; }
    int level() const override { return level_; }
    bool mapped() const override { return mapped_; }
    void handle_event(XEvent const& event) override;

private:
    GlWindow(X11Host& host, int level, WindowFrame frame, std::span<ui::BakedFace const> faces);
    support::Result<void> start(GlxVisual const& visual, x11::WindowType type, std::string_view title,
                                std::future<std::unique_ptr<ImFontAtlas>> baking);
    void update_cursor();

    X11Host& host_;
    int level_;
    std::span<ui::BakedFace const> faces_;
    WindowFrame frame_;
    Window window_ = None;
    Colormap colormap_ = None;
    bool mapped_ = false;
    // Whether input_area_ is what the X server holds.
    bool input_area_set_ = false;
    std::optional<ui::Rect> input_area_;
    std::unique_ptr<GlxContext> context_;
    // The context's fonts: the context does not own an atlas given to it.
    std::unique_ptr<ImFontAtlas> atlas_;
    ImGuiContext* gui_ = nullptr;
    std::unique_ptr<ImGuiRenderer> renderer_;
    GuiEventQueue events_;
    bool exposed_ = false;
    bool drew_nothing_ = true;
    int cursor_;
    double last_frame_time_ = 0.0;
};

} // namespace mirtel::ui_host
