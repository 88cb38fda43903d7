/*
 * Connects to the X server, makes the one OpenGL context and serves the helper's windows over that
 * connection. Gpu::create() settles the framebuffer configuration before the context, since the
 * context is made for it. Afterwards handle_events() passes X events to the registered windows
 * and, when some other window is mapped or reconfigured, has restack() put the helper's windows
 * back on top. The window list, sorted by level, drives both.
 */
#include "glx_gpu_impl.h"
#include "mirtel/primary_display/x11_primary_monitor.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>

namespace mirtel::ui {

namespace {

using CreateContextAttribs = GLXContext (*)(::Display*, GLXFBConfig, GLXContext, Bool, int const*);

// `any` is the first configuration that has a visual, the fallback for when there is no ARGB one.
struct FbConfigs {
    std::optional<GLXFBConfig> argb;
    std::optional<GLXFBConfig> any;
};

// The double-buffered RGBA window configurations; the ARGB one is the first
// whose visual has 32 bits and an alpha mask the X Render extension sees,
// which is what a compositing manager blends with.
FbConfigs choose_fb_configs(::Display* display, int screen) {
    int const attributes[] = {
        GLX_X_RENDERABLE,
        True,
        GLX_DRAWABLE_TYPE,
        GLX_WINDOW_BIT,
        GLX_RENDER_TYPE,
        GLX_RGBA_BIT,
        GLX_X_VISUAL_TYPE,
        GLX_TRUE_COLOR,
        GLX_DOUBLEBUFFER,
        True,
        GLX_RED_SIZE,
        8,
        GLX_GREEN_SIZE,
        8,
        GLX_BLUE_SIZE,
        8,
        GLX_ALPHA_SIZE,
        8,
        None,
    };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    FbConfigs chosen;
    for (int index = 0; index < count; ++index) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[index]);
        if (visual == nullptr)
            continue;
        // Filled before the alpha test, so `any` is set whenever `argb` is; create() relies on
        // that and checks only `any`.
        if (!chosen.any)
            chosen.any = configs[index];
        XRenderPictFormat const* format = XRenderFindVisualFormat(display, visual->visual);
        bool const argb = visual->depth == 32 && format != nullptr && format->direct.alphaMask != 0;
        XFree(visual);
        if (argb) {
            chosen.argb = configs[index];
            break;
        }
    }
    // Frees only the array; the configuration handles copied out of it stay valid.
    if (configs != nullptr)
        XFree(configs);
    return chosen;
}

support::Result<GLXContext> create_core_context(::Display* display, GLXFBConfig config) {
    auto const create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<GLubyte const*>("glXCreateContextAttribsARB")));
    if (create == nullptr)
        return std::unexpected(std::string("GLX cannot make OpenGL 3.3 core contexts"));
    int const attributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,    GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None,
    };
    // The server reports a refused context as an X protocol error, and Xlib's default handler
    // would end the process. The trap turns it into a returned error instead.
    x11::ErrorTrap trap(display);
    GLXContext const context = create(display, config, nullptr, True, attributes);
    if (std::optional<x11::ProtocolError> const error = trap.sync()) {
        // A context handle can come back even though the server reported an error, so it is
        // destroyed here.
        if (context != nullptr)
            glXDestroyContext(display, context);
        return std::unexpected("no OpenGL 3.3 core context: " + x11::describe(display, *error));
    }
    if (context == nullptr)
        return std::unexpected(std::string("no OpenGL 3.3 core context"));
    return context;
}

bool is_helper_window(std::vector<RoutedWindow*> const& windows, Window window) {
    return std::ranges::any_of(windows, [&](RoutedWindow const* helper) { return helper->x_window() == window; });
}

} // namespace

support::Result<std::unique_ptr<Gpu>> Gpu::create() {
    support::Result<x11::DisplayConnection> connection = x11::open_display();
    if (!connection)
        return std::unexpected("no graphics adapter: " + connection.error());
    ::Display* display = connection->get();
    int error_base = 0;
    int event_base = 0;
    int major = 0;
    int minor = 0;
    if (!glXQueryExtension(display, &error_base, &event_base) || !glXQueryVersion(display, &major, &minor))
        return std::unexpected(std::string("no graphics adapter: the X server has no GLX"));
    // Framebuffer configurations, which choose_fb_configs() asks for, arrived with GLX 1.3.
    if (major < 1 || (major == 1 && minor < 3))
        return std::unexpected(std::string("no graphics adapter: the X server's GLX is older than 1.3"));

    auto impl = std::make_unique<Impl>();
    impl->screen = DefaultScreen(display);
    impl->root = RootWindow(display, impl->screen);
    FbConfigs const configs = choose_fb_configs(display, impl->screen);
    if (!configs.any)
        return std::unexpected(std::string("no graphics device: no double-buffered RGBA framebuffer"));
    impl->argb_config = configs.argb;
    if (configs.argb) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, *configs.argb);
        // Copied by value so that the Xlib allocation can be freed at once; the Visual it points
        // to belongs to the display.
        impl->argb_visual = *visual;
        XFree(visual);
    }
    support::Result<GLXContext> const context = create_core_context(display, configs.argb.value_or(*configs.any));
    if (!context)
        return std::unexpected("no graphics device: " + context.error());
    impl->context = *context;
    impl->arrow_cursor = XCreateFontCursor(display, XC_left_ptr);
    impl->hand_cursor = XCreateFontCursor(display, XC_hand2);
    // Other windows' maps and restacks, to put the helper windows back on top.
    XSelectInput(display, impl->root, SubstructureNotifyMask);
    impl->connection = std::move(*connection);
    // The Gpu object exists only once the context, cursors and connection are all in place, so its
    // destructor releases them without checks.
    return std::unique_ptr<Gpu>(new Gpu(std::move(impl)));
}

Gpu::Gpu(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Gpu::~Gpu() {
    ::Display* display = impl_->display();
    // A context that is still current would only be marked for deletion, so it is released first.
    // The connection, held by `impl_`, outlives this body.
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, impl_->context);
    XFreeCursor(display, impl_->arrow_cursor);
    XFreeCursor(display, impl_->hand_cursor);
}

int Gpu::connection_fd() const {
    return ConnectionNumber(impl_->display());
}

void Gpu::handle_events() {
    ::Display* display = impl_->display();
    // Drains the whole queue: events Xlib has already read no longer make the connection's
    // descriptor readable, so a loop waiting on it could miss them.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify || event.type == ConfigureNotify) {
            // For events selected on the root, `xany.window` is the root itself; the window that
            // changed is in the event's own field.
            Window const changed = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
            if (!is_helper_window(impl_->windows, changed))
                impl_->restack();
            // The helper's own changes are skipped because restack() causes such events itself and
            // would otherwise answer them again. Neither event type reaches a window's
            // handle_event().
            continue;
        }
        // handle_event() must not add or remove windows, as this loop is walking the list.
        for (RoutedWindow* window : impl_->windows)
            if (window->x_window() == event.xany.window)
                window->handle_event(event);
    }
}

WindowFrame Gpu::primary_display_frame() {
    // The same monitor as the capturer's and the pointer's, so that the
    // overlay lies over the pixels the guidance points at.
    support::Result<x11::Monitor> const monitor = primary_display::x11_primary_monitor(impl_->display());
    // Without a known monitor the frame is the whole X screen, which may span several monitors.
    if (!monitor)
        return {0.0, 0.0, static_cast<double>(DisplayWidth(impl_->display(), impl_->screen)),
                static_cast<double>(DisplayHeight(impl_->display(), impl_->screen))};
    return {static_cast<double>(monitor->x), static_cast<double>(monitor->y), static_cast<double>(monitor->width),
            static_cast<double>(monitor->height)};
}

// Keeps the list ascending by level, with a new window after its equals: adding level 2 to 1, 2, 3
// puts it just before the 3, so it stacks above the older 2. The list holds plain pointers, so a
// window must be removed before it is destroyed.
void Gpu::Impl::add_window(RoutedWindow* window) {
    auto const at = std::ranges::upper_bound(windows, window->level(), {}, &RoutedWindow::level);
    windows.insert(at, window);
}

void Gpu::Impl::remove_window(RoutedWindow* window) {
    std::erase(windows, window);
}

// Compares the mapped windows with the top of the root's children, which XQueryTree lists bottom
// to top, and raises them only if they differ. With children A, H1, B, H2 and helpers H1, H2, the
// top two are B, H2, so both are raised and the order becomes A, B, H1, H2.
void Gpu::Impl::restack() {
    std::vector<Window> wanted;
    for (RoutedWindow const* window : windows)
        if (window->mapped())
            wanted.push_back(window->x_window());
    if (wanted.empty())
        return;
    ::Display* display = this->display();
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Stays false if the query fails, so the windows are then raised anyway.
    bool on_top = false;
    if (XQueryTree(display, root, &root_return, &parent, &children, &count) != 0) {
        // The count is checked first, so the pointer arithmetic can't reach before the start of
        // `children`.
        on_top = count >= wanted.size() && std::equal(wanted.begin(), wanted.end(), children + count - wanted.size());
        if (children != nullptr)
            XFree(children);
    }
    if (on_top)
        return;
    // Each raise puts its window above all the others, so going from lowest to highest level
    // leaves the highest on top.
    for (Window const window : wanted)
        XRaiseWindow(display, window);
    XFlush(display);
}

} // namespace mirtel::ui
