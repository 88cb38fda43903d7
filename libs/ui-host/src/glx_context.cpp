/*
 * Picks the framebuffer configuration and makes the OpenGL contexts that draw with it.
 * GlxVisual::choose() comes first: the window is made with its visual and the context with its
 * configuration, and the two must match for the context to be made current on that window. A new
 * context is not current until make_current() is called, and swap() presents the window given at
 * creation.
 */
#include "glx_context.h"

#include "mirtel/x11/error_trap.h"

#include <X11/extensions/Xrender.h>

#include <optional>

namespace mirtel::ui_host {

namespace {

using CreateContextAttribs = GLXContext (*)(::Display*, GLXFBConfig, GLXContext, Bool, int const*);

// Keeping both lets choose() tell a server without a usable configuration from one that lacks only
// the alpha visual.
struct FbConfigs {
    std::optional<GLXFBConfig> argb;
    std::optional<GLXFBConfig> any;
};

// The double-buffered RGBA window configurations; the ARGB one is the first
// whose visual has 32 bits and an alpha mask the X Render extension sees,
// which is what a compositing manager blends with.
FbConfigs choose_fb_configs(::Display* display, int screen) {
    // Names and values in pairs, ended by None. The colour sizes are minimums, so deeper
    // configurations can match too, and GLX returns the matches sorted with the best first.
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
        // A configuration need not have an X visual, and without one no window can be made for it.
        if (visual == nullptr)
            continue;
        if (!chosen.any)
            chosen.any = configs[index];
        XRenderPictFormat const* format = XRenderFindVisualFormat(display, visual->visual);
        // A depth of 32 alone does not say that the bits beyond the colours are alpha; the Render
        // format does.
        bool const argb = visual->depth == 32 && format != nullptr && format->direct.alphaMask != 0;
        XFree(visual);
        if (argb) {
            chosen.argb = configs[index];
            break;
        }
    }
    // This frees only the array: the chosen configurations are handles that stay valid with the
    // display.
    if (configs != nullptr)
        XFree(configs);
    return chosen;
}

} // namespace

support::Result<GlxVisual> GlxVisual::choose(X11Host const& host) {
    ::Display* const display = host.display();
    std::optional<x11::GlSetupWatch> const watch = host.watch_gl_setup();
    int error_base = 0;
    int event_base = 0;
    int major = 0;
    int minor = 0;
    if (!glXQueryExtension(display, &error_base, &event_base) || !glXQueryVersion(display, &major, &minor))
        return std::unexpected(std::string("no graphics adapter: the X server has no GLX"));
    // The framebuffer configuration calls used here came with GLX 1.3: 1.2 is refused, 1.3 and 2.0
    // pass.
    if (major < 1 || (major == 1 && minor < 3))
        return std::unexpected(std::string("no graphics adapter: the X server's GLX is older than 1.3"));
    FbConfigs const configs = choose_fb_configs(display, host.screen());
    if (!configs.any)
        return std::unexpected(std::string("no graphics device: no double-buffered RGBA framebuffer"));
    if (!configs.argb)
        return std::unexpected(std::string("a window's surface: the X server has no 32-bit visual with alpha"));
    GlxVisual chosen{.config = *configs.argb};
    // Not null: choose_fb_configs() keeps only configurations with a visual. The structure is
    // copied before it is freed, and the Visual it points to belongs to the display.
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, *configs.argb);
    chosen.visual = *visual;
    XFree(visual);
    return chosen;
}

support::Result<std::unique_ptr<GlxContext>> GlxContext::create(X11Host const& host, GlxVisual const& visual,
                                                                Window window) {
    ::Display* const display = host.display();
    auto const create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<GLubyte const*>("glXCreateContextAttribsARB")));
    if (create == nullptr)
        return std::unexpected(std::string("no graphics device: GLX cannot make OpenGL 3.3 core contexts"));
    int const attributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,    GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None,
    };
    x11::ErrorTrap trap(display);
    // A refused version can arrive as an X error, which by default ends the process; the trap
    // turns it into a result. The call may still have returned a context, so both outcomes are
    // tested.
    GLXContext const context = create(display, visual.config, nullptr, True, attributes);
    if (std::optional<x11::ProtocolError> const error = trap.sync()) {
        if (context != nullptr)
            glXDestroyContext(display, context);
        return std::unexpected("no graphics device: no OpenGL 3.3 core context: " + x11::describe(display, *error));
    }
    if (context == nullptr)
        return std::unexpected(std::string("no graphics device: no OpenGL 3.3 core context"));
    return std::unique_ptr<GlxContext>(new GlxContext(display, context, window));
}

GlxContext::GlxContext(::Display* display, GLXContext context, Window window)
    : display_(display), context_(context), window_(window) {}

GlxContext::~GlxContext() {
    // GLX puts off destroying a context while it is current, so it is released first.
    if (glXGetCurrentContext() == context_)
        glXMakeCurrent(display_, None, nullptr);
    glXDestroyContext(display_, context_);
}

void GlxContext::make_current() const {
    // Asking again for the context that is current costs Mesa nothing.
    glXMakeCurrent(display_, window_, context_);
}

void GlxContext::swap() const {
    glXSwapBuffers(display_, window_);
}

} // namespace mirtel::ui_host
