#pragma once

// OpenGL above 1.1 (glBlendFuncSeparate...) is linked directly from libOpenGL.
#define GL_GLEXT_PROTOTYPES 1

#include "mirtel/support/result.h"
#include "x11_host.h"

#include <GL/glx.h>

#include <memory>

namespace mirtel::ui_host {

// The framebuffer configuration of the helper's windows: double-buffered
// RGBA with a 32-bit visual whose alpha a compositing manager blends with.
struct GlxVisual {
    GLXFBConfig config = nullptr;
    XVisualInfo visual{};

    // "no graphics adapter: …" without GLX 1.3, "no graphics device: …"
    // without a double-buffered RGBA configuration, "a window's surface: …"
    // when none has a visual with alpha.
    static support::Result<GlxVisual> choose(X11Host const& host);
};

// One OpenGL 3.3 core context drawing into one window, and only that one:
// a context that moves between windows makes Mesa's software rasteriser
// build both windows' back buffers again at every switch. Main thread only.
class GlxContext {
public:
    // "no graphics device: …" when the context cannot be made.
    static support::Result<std::unique_ptr<GlxContext>> create(X11Host const& host, GlxVisual const& visual,
                                                               Window window);
    ~GlxContext();
    GlxContext(GlxContext const&) = delete;
    GlxContext& operator=(GlxContext const&) = delete;

    // Makes the context current on this thread with its window.
    void make_current() const;
    // Presents the back buffer.
    void swap() const;

private:
    GlxContext(::Display* display, GLXContext context, Window window);

    ::Display* display_;
    GLXContext context_;
    Window window_;
};

} // namespace mirtel::ui_host
