#pragma once

// OpenGL above 1.1 (glBlendFuncSeparate...) is linked directly from libOpenGL.
#define GL_GLEXT_PROTOTYPES 1

#include "mirtel/ui/gpu.h"
#include "mirtel/x11/display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <GL/glx.h>

#include <optional>
#include <vector>

namespace mirtel::ui {

// What a helper window shows to the Gpu's event routing.
class RoutedWindow {
public:
    virtual ~RoutedWindow() = default;
    virtual Window x_window() const = 0;
    // Higher levels stay above lower ones.
    virtual int level() const = 0;
    virtual bool mapped() const = 0;
    virtual void handle_event(XEvent const& event) = 0;
};

struct Gpu::Impl {
    x11::DisplayConnection connection;
    int screen = 0;
    Window root = 0;
    GLXContext context = nullptr;
    // The framebuffer configuration with a 32-bit visual whose alpha the
    // compositor uses; absent when the server offers none (the windows then
    // cannot be made, but the device can).
    std::optional<GLXFBConfig> argb_config;
    XVisualInfo argb_visual{};
    Cursor arrow_cursor = 0;
    Cursor hand_cursor = 0;
    // The helper windows, lowest level first.
    std::vector<RoutedWindow*> windows;

    ::Display* display() const { return connection.get(); }
    void add_window(RoutedWindow* window);
    void remove_window(RoutedWindow* window);
    // Raises the mapped helper windows above every other window, in level
    // order, unless they are there already.
    void restack();
};

} // namespace mirtel::ui
