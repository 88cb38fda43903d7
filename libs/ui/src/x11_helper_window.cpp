/*
 * Creates and draws borderless, transparent X11 windows, each with its own ImGui context but all
 * using the OpenGL context of the Gpu. create_window() builds the X window, the GUI and the
 * renderer, then registers the window with the Gpu. handle_event() turns X events into queued GUI
 * events and asks for a frame; paint() later applies them, runs the caller's callback and swaps
 * the buffers. Because the OpenGL context is shared, painting, texture creation and teardown call
 * make_current() first.
 */
#include "mirtel/ui/helper_window.h"

#include "glx_gpu_impl.h"
#include "mirtel/support/numeric.h"
#include "mirtel/ui/fonts.h"
#include "mirtel/ui/frame_requests.h"
#include "mirtel/ui/gui_events.h"

#include <imgui.h>

#include <backends/imgui_impl_opengl3.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mirtel::ui {

namespace {

enum class Kind {
    Overlay,
    Panel,
};

// Above the other windows the panel stays above the overlay.
constexpr int overlay_level = 25;
constexpr int panel_level = 26;

constexpr long event_mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask | LeaveWindowMask | ExposureMask;

// The window's ImGui context made current for a scope, the previous one
// current again after it.
class CurrentGuiContext {
public:
    explicit CurrentGuiContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~CurrentGuiContext() { ImGui::SetCurrentContext(previous_); }
    CurrentGuiContext(CurrentGuiContext const&) = delete;
    CurrentGuiContext& operator=(CurrentGuiContext const&) = delete;

private:
    ImGuiContext* previous_;
};

// X refuses a window with a zero side, so 0.3 rounds to 0 and becomes 1. The X window, the
// viewport and ImGui's display size all pass through here and therefore agree.
int pixels(double points) {
    return std::max(1, support::round_saturating<int>(points));
}

void set_title(::Display* display, Window window, std::string_view title) {
    // XStoreName needs a terminated string, which a string_view need not be; _NET_WM_NAME takes
    // the same bytes with their length.
    std::string const text(title);
    XStoreName(display, window, text.c_str());
    XChangeProperty(display, window, x11::atom(display, "_NET_WM_NAME"), x11::atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<unsigned char const*>(text.data()),
                    static_cast<int>(text.size()));
}

// The helper windows never take the input focus: a click acts on them while
// the user's application keeps the keyboard.
void refuse_focus(::Display* display, Window window) {
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
}

// A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0.
// Without an owner nothing blends the windows' alpha with what lies below.
bool compositing_manager_runs(Gpu::Impl const& gpu) {
    std::string const selection = "_NET_WM_CM_S" + std::to_string(gpu.screen);
    return XGetSelectionOwner(gpu.display(), x11::atom(gpu.display(), selection.c_str())) != None;
}

} // namespace

// The gpu is borrowed and must outlive this object, as the destructor still uses its display. The
// X and ImGui handles are owned and stay zero or null until made, which lets the destructor clean
// up after a create_window() that stopped half-way.
struct HelperWindow::Impl final : RoutedWindow {
    Gpu::Impl* gpu = nullptr;
    Kind kind = Kind::Overlay;
    Window window = 0;
    Colormap colormap = 0;
    WindowFrame frame;
    bool is_mapped = false;
    ImGuiContext* gui = nullptr;
    bool renderer_started = false;
    GuiEventQueue events;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
    double last_frame_time = 0.0;
    std::vector<GLuint> textures;

    ~Impl() override;

    Window x_window() const override { return window; }
    int level() const override { return kind == Kind::Overlay ? overlay_level : panel_level; }
    bool mapped() const override { return is_mapped; }
    void handle_event(XEvent const& event) override;

    void make_current() const { glXMakeCurrent(gpu->display(), window, gpu->context); }
    void update_cursor();
    void render() const;
};

namespace {

support::Result<std::unique_ptr<HelperWindow::Impl>> create_window(Gpu& gpu, Kind kind, WindowFrame frame,
                                                                   std::string_view title) {
    Gpu::Impl& device = gpu.impl();
    ::Display* display = device.display();
    if (!device.argb_config)
        return std::unexpected(std::string("a window's surface: the X server has no 32-bit visual with alpha"));
    if (!compositing_manager_runs(device))
        return std::unexpected(std::string("the window's surface cannot be transparent"));

    auto impl = std::make_unique<HelperWindow::Impl>();
    impl->gpu = &device;
    impl->kind = kind;
    impl->frame = frame;
    x11::ErrorTrap trap(display);
    impl->colormap = XCreateColormap(display, device.root, device.argb_visual.visual, AllocNone);
    XSetWindowAttributes attributes{};
    // A window whose depth differs from its parent's needs its own colormap and an explicit border
    // pixel; with the inherited defaults XCreateWindow fails with BadMatch.
    attributes.colormap = impl->colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0; // transparent black until the first frame
    // The window manager neither decorates, places nor stacks such a window, so the stacking falls
    // to the program, as in show().
    attributes.override_redirect = True;
    attributes.event_mask = event_mask;
    impl->window = XCreateWindow(
        display, device.root, support::round_saturating<int>(frame.x), support::round_saturating<int>(frame.y),
        static_cast<unsigned>(pixels(frame.width)), static_cast<unsigned>(pixels(frame.height)), 0,
        device.argb_visual.depth, InputOutput, device.argb_visual.visual,
        CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    set_title(display, impl->window, title);
    refuse_focus(display, impl->window);
    // The cursor a frame starts from; paint() changes it only on a change.
    XDefineCursor(display, impl->window, device.arrow_cursor);
    // Xlib only queues the requests above and their errors come back later; they are collected
    // here, before OpenGL starts to use the window.
    if (std::optional<x11::ProtocolError> const error = trap.sync())
        return std::unexpected("a window's surface: " + x11::describe(display, *error));

    // Starting the renderer needs both a current OpenGL context and a current ImGui context.
    impl->make_current();
    impl->gui = ImGui::CreateContext();
    CurrentGuiContext const current(impl->gui);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    install_fonts(*io.Fonts);
    impl->renderer_started = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!impl->renderer_started)
        return std::unexpected(std::string("a window's surface: the OpenGL renderer cannot start"));
    // Registered last, so that the Gpu learns only of complete windows.
    device.add_window(impl.get());
    return impl;
}

} // namespace

HelperWindow::Impl::~Impl() {
    ::Display* display = gpu->display();
    // Leaves the Gpu's windows first, so that no event is routed to an object half torn down.
    gpu->remove_window(this);
    if (gui != nullptr) {
        // The renderer keeps its state in the current ImGui context and its objects in the current
        // OpenGL context, so both must be set before the shutdown, and the ImGui context is
        // destroyed after it.
        make_current();
        CurrentGuiContext const current(gui);
        if (renderer_started)
            ImGui_ImplOpenGL3_Shutdown();
        if (!textures.empty())
            glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        ImGui::DestroyContext(gui);
        // Destroying the current context leaves none current.
    }
    // Detaches the OpenGL context from the window before the window is destroyed.
    glXMakeCurrent(display, None, nullptr);
    if (window != 0)
        XDestroyWindow(display, window);
    if (colormap != 0)
        XFreeColormap(display, colormap);
    XFlush(display);
}

// Makes one PointerReport from a pointer event and has it translated to GUI events. These only
// wait in the queue here; paint() hands them to ImGui.
void HelperWindow::Impl::handle_event(XEvent const& event) {
    PointerReport report;
    switch (event.type) {
    case MotionNotify:
        report = {
            PointerReport::Kind::Motion, 0, {static_cast<float>(event.xmotion.x), static_cast<float>(event.xmotion.y)}};
        break;
    case ButtonPress:
    case ButtonRelease:
        report = {event.type == ButtonPress ? PointerReport::Kind::Pressed : PointerReport::Kind::Released,
                  event.xbutton.button,
                  {static_cast<float>(event.xbutton.x), static_cast<float>(event.xbutton.y)}};
        break;
    case LeaveNotify: report = {PointerReport::Kind::Leave, 0, {}}; break;
    case Expose:
        // The count tells how many Expose events still follow: of a run 2, 1, 0 only the last asks
        // for a frame, which redraws the whole window anyway.
        if (event.xexpose.count == 0)
            request_frame();
        return;
    default: return;
    }
    std::vector<GuiEvent> const gui_events = gui_events_of(report);
    if (gui_events.empty())
        return;
    events.insert(events.end(), gui_events.begin(), gui_events.end());
    request_frame();
}

void HelperWindow::Impl::update_cursor() {
    ImGuiMouseCursor const wanted = ImGui::GetMouseCursor();
    if (wanted == cursor)
        return;
    cursor = wanted;
    if (!ImGui::IsMousePosValid())
        return;
    XDefineCursor(gpu->display(), window, wanted == ImGuiMouseCursor_Hand ? gpu->hand_cursor : gpu->arrow_cursor);
    XFlush(gpu->display());
}

void HelperWindow::Impl::render() const {
    glViewport(0, 0, pixels(frame.width), pixels(frame.height));
    // glClear obeys the scissor box, so one left over from earlier drawing would keep old pixels
    // outside it.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The framebuffer holds premultiplied colours, which is what the
    // compositor blends: the renderer multiplies ImGui's straight colours by
    // their alpha and keeps alpha as coverage (source one, destination one
    // minus source alpha).
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glXSwapBuffers(gpu->display(), window);
}

support::Result<std::unique_ptr<HelperWindow>> HelperWindow::create_overlay(Gpu& gpu, WindowFrame frame,
                                                                            std::string_view title) {
    auto impl = MIRTEL_TRY(create_window(gpu, Kind::Overlay, frame, title));
    std::unique_ptr<HelperWindow> window(new HelperWindow(std::move(impl)));
    // The overlay starts by letting clicks through to the windows below it.
    window->set_clickable(false);
    return window;
}

support::Result<std::unique_ptr<HelperWindow>> HelperWindow::create_panel(Gpu& gpu, std::string_view title) {
    // A placeholder of one pixel, as the panel's place and size come later through set_frame().
    // Like the overlay it stays unmapped until show().
    auto impl = MIRTEL_TRY(create_window(gpu, Kind::Panel, WindowFrame{0.0, 0.0, 1.0, 1.0}, title));
    return std::unique_ptr<HelperWindow>(new HelperWindow(std::move(impl)));
}

HelperWindow::HelperWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr can delete an Impl only where the type is complete.
HelperWindow::~HelperWindow() = default;

// Runs one whole ImGui frame in a fixed order: size, time and input go into io before NewFrame(),
// the callback draws between Begin() and End(), and Render() prepares the draw data that render()
// sends to the window. The result is the callback's own delay, or no_redraw without a callback.
RedrawDelay HelperWindow::paint(Gpu&, double frame_time, PaintCallback const& callback) {
    Impl& window = *impl_;
    window.make_current();
    CurrentGuiContext const current(window.gui);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize =
        ImVec2(static_cast<float>(pixels(window.frame.width)), static_cast<float>(pixels(window.frame.height)));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui refuses a frame that takes no time.
    double const elapsed = frame_time - window.last_frame_time;
    // After a frame at 5.0, one at 4.9 has an elapsed time of -0.1 and gets 1e-6; the stored time
    // stays 5.0, so the same stretch is not counted twice.
    io.DeltaTime = elapsed > 1e-6 ? static_cast<float>(elapsed) : 1e-6f;
    window.last_frame_time = std::max(window.last_frame_time, frame_time);
    bool const events_left = apply_gui_events(window.events, io);

    ImGui_ImplOpenGL3_NewFrame();
    // The first frame has uploaded the font atlas to its texture; its pixels
    // (tens of megabytes per window) are not needed again.
    io.Fonts->ClearTexData();
    ImGui::NewFrame();
    // A single bare ImGui window fills the X window, so the callback's content starts at the top
    // left corner without padding or border.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("helper window", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    RedrawDelay const delay = callback ? callback() : no_redraw;
    ImGui::End();
    ImGui::PopStyleVar(3);
    // Widgets choose the cursor during the callback, so it can be read only after it.
    window.update_cursor();
    ImGui::Render();
    window.render();
    // Input still in the queue needs another frame, and no further X event may come to ask for
    // one.
    if (events_left)
        request_frame();
    return delay;
}

WindowFrame HelperWindow::frame() const {
    return impl_->frame;
}

// The next paint() takes its viewport and display size from the stored frame; no frame is
// requested here.
void HelperWindow::set_frame(WindowFrame frame) {
    impl_->frame = frame;
    XMoveResizeWindow(impl_->gpu->display(), impl_->window, support::round_saturating<int>(frame.x),
                      support::round_saturating<int>(frame.y), static_cast<unsigned>(pixels(frame.width)),
                      static_cast<unsigned>(pixels(frame.height)));
    // Without a flush the request could wait in Xlib's buffer until some later traffic.
    XFlush(impl_->gpu->display());
}

void HelperWindow::show() {
    if (!impl_->is_mapped) {
        XMapWindow(impl_->gpu->display(), impl_->window);
        impl_->is_mapped = true;
    }
    // Also done for a window already mapped, so a repeated show() renews the stacking order.
    impl_->gpu->restack();
    XFlush(impl_->gpu->display());
}

void HelperWindow::hide() {
    if (!impl_->is_mapped)
        return;
    XUnmapWindow(impl_->gpu->display(), impl_->window);
    impl_->is_mapped = false;
    XFlush(impl_->gpu->display());
}

bool HelperWindow::visible() const {
    return impl_->is_mapped;
}

void HelperWindow::set_clickable(bool clickable) {
    ::Display* display = impl_->gpu->display();
    if (clickable) {
        // No region gives the input shape back its default: the whole window.
        XFixesSetWindowShapeRegion(display, impl_->window, ShapeInput, 0, 0, None);
    } else {
        // With an empty input region clicks fall through while the picture stays. The server has
        // its own copy of the shape once it is set, so the region can go at once.
        XserverRegion const empty = XFixesCreateRegion(display, nullptr, 0);
        XFixesSetWindowShapeRegion(display, impl_->window, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(display, empty);
    }
    XFlush(display);
}

ImGuiContext* HelperWindow::gui_context() const {
    return impl_->gui;
}

// The pixels must be rows of width * 4 bytes without gaps: 3 by 2 pixels take 24 bytes. The
// texture belongs to this window and is deleted with it. The returned pointer merely carries the
// texture's number and must not be dereferenced or freed.
void* HelperWindow::create_texture(std::span<std::uint8_t const> rgba, int width, int height) {
    impl_->make_current();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Mipmaps: the mascot is drawn at a fraction of its pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings are state of the shared context, so an earlier upload may have changed them;
    // these two values mean tightly packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    impl_->textures.push_back(texture);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(texture));
}

unsigned long HelperWindow::x_window() const {
    return impl_->window;
}

namespace {

// For colours already multiplied by alpha. White at half alpha is stored as 0.5; the renderer's
// usual blending would multiply it again and add 0.25, while GL_ONE adds the 0.5 as it is.
void blend_premultiplied(ImDrawList const*, ImDrawCmd const*) {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

void begin_premultiplied_blending(ImDrawList& draw_list) {
    // Only recorded here: the renderer calls it on reaching this place in the list, so it affects
    // what is added afterwards, until end_premultiplied_blending().
    draw_list.AddCallback(blend_premultiplied, nullptr);
}

void end_premultiplied_blending(ImDrawList& draw_list) {
    // A special value, not a real function: on meeting it the renderer sets up its own state
    // again, blending included.
    draw_list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

} // namespace mirtel::ui
