// The floor of a first frame: a window with the helper's 32-bit visual and
// an OpenGL 3.3 core context of its own, mapped, cleared and presented once,
// then left as it is until the program is ended. For tools/measure.
//
//   mirtel_bare_window <window name>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <unistd.h>

int main(int argc, char** argv) {
    // Status 2 means a wrong call; status 1, below, means that the display or a suitable visual is
    // missing.
    if (argc != 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    int const screen = DefaultScreen(display);
    // Names and values in pairs, ended by None. The colour sizes are minimums, and 8 bits of alpha
    // do not yet promise a 32-bit visual, so the loop below checks each configuration further.
    int const attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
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
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    GLXFBConfig chosen = nullptr;
    XVisualInfo* visual = nullptr;
    // Takes the first configuration that fits. With no match at all the count is 0, the loop is
    // skipped and the program ends with status 1.
    for (int i = 0; i < count && chosen == nullptr; ++i) {
        XVisualInfo* candidate = glXGetVisualFromFBConfig(display, configs[i]);
        XRenderPictFormat* format = candidate ? XRenderFindVisualFormat(display, candidate->visual) : nullptr;
        // Depth 32 alone does not say what the extra 8 bits are for. A nonzero alpha mask in the
        // Render format shows that they hold transparency, which a compositor can use.
        if (candidate && candidate->depth == 32 && format && format->direct.alphaMask) {
            chosen = configs[i];
            visual = candidate;
        } else if (candidate) {
            // Each visual description is allocated for the caller. Rejected ones are freed, and
            // the chosen one is kept for creating the window.
            XFree(candidate);
        }
    }
    if (chosen == nullptr)
        return 1;
    XSetWindowAttributes window_attributes{};
    // A window whose visual differs from its parent's needs a colormap made for that visual and a
    // border pixel of its own; with the inherited ones the X server would refuse it with BadMatch.
    window_attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
    // Keeps the window manager out, so that no frame or placement is added to the time of the
    // first frame.
    window_attributes.override_redirect = True;
    // As the helper's windows: transparent until the first frame.
    window_attributes.background_pixel = 0;
    window_attributes.border_pixel = 0;
    Window const window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, visual->depth, InputOutput, visual->visual,
        CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect, &window_attributes);
    XStoreName(display, window, argv[1]);
    using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, int const*);
    // The function belongs to a GLX extension, so its address is looked up by name at run time and
    // cast to the right type.
    auto const create = reinterpret_cast<CreateContext>(
        glXGetProcAddressARB(reinterpret_cast<GLubyte const*>("glXCreateContextAttribsARB")));
    int const context_attributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    GLXContext const context = create(display, chosen, nullptr, True, context_attributes);
    XMapWindow(display, window);
    glXMakeCurrent(display, window, context);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(display, window);
    // Waits until the server has processed everything sent so far, so the window and its frame are
    // not left in Xlib's buffer when the program goes to sleep.
    XSync(display, False);
    pause();
    return 0;
}
