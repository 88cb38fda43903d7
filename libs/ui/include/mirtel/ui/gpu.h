#pragma once

#include "mirtel/support/result.h"

#include <memory>

namespace mirtel::ui {

// A rectangle of the screen in points: x and y from the top-left corner of
// the X screen, y growing downwards.
struct WindowFrame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(WindowFrame const&, WindowFrame const&) = default;
};

// The one graphics device both helper windows draw with: the main thread's
// connection to the X server and one OpenGL 3.3 core context (GLX), made
// current on each window in turn. It also routes the connection's events to
// the helper windows and keeps them above every other window. Main thread
// only; destroy the HelperWindows before their Gpu.
class Gpu {
public:
    // "no graphics adapter: …" without an X display or GLX, "no graphics
    // device: …" without an OpenGL 3.3 core context.
    static support::Result<std::unique_ptr<Gpu>> create();
    ~Gpu();
    Gpu(Gpu const&) = delete;
    Gpu& operator=(Gpu const&) = delete;

    // The X connection's descriptor, for the main loop to poll beside the
    // frame requests' descriptor.
    int connection_fd() const;

    // Handles every event the connection holds: the windows' mouse events
    // are queued for their next frame (and a frame is requested), and when
    // another window is mapped or restacked the helper windows are raised
    // above it again. Call it whenever connection_fd() is readable and
    // before every wait of the main loop (Xlib may have read events already).
    void handle_events();

    // The primary monitor's rectangle (the first monitor when none is
    // marked primary, the whole screen when the server lists none).
    WindowFrame primary_display_frame();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    explicit Gpu(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace mirtel::ui
