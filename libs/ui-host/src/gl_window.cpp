/*
 * Gives one X window its own OpenGL context, ImGui context and renderer, and runs its frames.
 * create() owns the object before start() does the steps that can fail, so an early return goes
 * through the destructor. X events enter by handle_event(), which queues mouse input or marks an
 * exposure; paint() later feeds the queue to ImGui, runs the callback, renders and swaps. As every
 * window has its own OpenGL context, painting and making textures first make this one current. The
 * same holds for ImGui's context, which is switched for a scope.
 */
#include "gl_window.h"

#include "imgui_base_layer_builder.h"
#include "imgui_fonts.h"
#include "mirtel/support/numeric.h"
#include "mirtel/x11/error_trap.h"

#include <imgui.h>

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace mirtel::ui_host {

namespace {

// handle_event() has a case for each event selected here; an event added to the mask is dropped
// until it gets a case there.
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

// X refuses a window of zero width or height, so 0.3 points, which rounds to 0, becomes 1, as does
// a negative size.
int pixels(double points) {
    return std::max(1, support::round_saturating<int>(points));
}

// The helper's windows never take the input focus: a click acts on them
// while the user's application keeps the keyboard.
void refuse_focus(::Display* display, Window window) {
    // The flags say which fields of the hints count: without InputHint the False would be ignored.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
}

// The pixels of `area` in whole pixels, grown outwards, within the window.
XRectangle input_rectangle(ui::Rect const& area, WindowFrame const& frame) {
    // From 10.4 to 20.2 gives left 10, right 21 and width 11. The right edge is clamped to no less
    // than the left one, so an area outside the window or turned inside out gives width 0, not a
    // negative number wrapped to a huge unsigned one.
    double const left = std::clamp<double>(std::floor(area.min.x), 0.0, pixels(frame.width));
    double const top = std::clamp<double>(std::floor(area.min.y), 0.0, pixels(frame.height));
    double const right = std::clamp<double>(std::ceil(area.max.x), left, pixels(frame.width));
    double const bottom = std::clamp<double>(std::ceil(area.max.y), top, pixels(frame.height));
    return {static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
            static_cast<unsigned short>(bottom - top)};
}

} // namespace

support::Result<std::unique_ptr<GlWindow>> GlWindow::create(X11Host& host, GlxVisual const& visual, int level,
                                                            x11::WindowType type, WindowFrame frame,
                                                            std::string_view title,
                                                            std::span<ui::BakedFace const> faces,
                                                            std::future<std::unique_ptr<ImFontAtlas>> baking) {
    std::unique_ptr<GlWindow> window(new GlWindow(host, level, frame, faces));
    MIRTEL_TRY(window->start(visual, type, title, std::move(baking)));
    return window;
}

GlWindow::GlWindow(X11Host& host, int level, WindowFrame frame, std::span<ui::BakedFace const> faces)
    : host_(host), level_(level), faces_(faces), frame_(frame), cursor_(ImGuiMouseCursor_Arrow) {}

support::Result<void> GlWindow::start(GlxVisual const& visual, x11::WindowType type, std::string_view title,
                                      std::future<std::unique_ptr<ImFontAtlas>> baking) {
    ::Display* const display = host_.display();
    x11::ErrorTrap trap(display);
    colormap_ = XCreateColormap(display, host_.root(), visual.visual.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap_;
    // The 32-bit depth may differ from the root window's. The border and colormap, taken from the
    // parent by default, would then not match, and the server would refuse the window with
    // BadMatch.
    attributes.border_pixel = 0;
    attributes.background_pixel = 0; // transparent black until the first frame
    // Window managers leave such a window alone, so its place and stacking are the helper's own
    // work.
    attributes.override_redirect = True;
    attributes.event_mask = event_mask;
    window_ = XCreateWindow(display, host_.root(), support::round_saturating<int>(frame_.x),
                            support::round_saturating<int>(frame_.y), static_cast<unsigned>(pixels(frame_.width)),
                            static_cast<unsigned>(pixels(frame_.height)), 0, visual.visual.depth, InputOutput,
                            visual.visual.visual,
                            CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    x11::set_window_title(display, window_, title);
    x11::set_drawn_window_properties(display, window_, type);
    refuse_focus(display, window_);
    // The cursor a frame starts from; paint() changes it only on a change.
    XDefineCursor(display, window_, host_.arrow_cursor());
    // X reports a failed request later, not from the call itself, so the errors of the requests
    // above are collected here, before anything is built on the window.
    if (std::optional<x11::ProtocolError> const error = trap.sync())
        return std::unexpected("a window's surface: " + x11::describe(display, *error));
    // A new X window takes clicks everywhere. input_area_ is already empty, but input_area_set_ is
    // still false, so this call does reach the server.
    set_input_area(std::nullopt);

    {
        std::optional<x11::GlSetupWatch> const watch = host_.watch_gl_setup();
        context_ = MIRTEL_TRY(GlxContext::create(host_, visual, window_));
        // ImGuiRenderer::create() is given no context: it works in the one that is current.
        context_->make_current();
        support::Result<std::unique_ptr<ImGuiRenderer>> renderer = ImGuiRenderer::create();
        if (!renderer)
            return std::unexpected("a window's surface: " + renderer.error());
        renderer_ = std::move(*renderer);
    }
    // get() waits until the baking is done. A default-made future has no result to wait for, and
    // calling get() on it is undefined, hence the test.
    atlas_ = baking.valid() ? baking.get() : bake_fonts(faces_);
    gui_ = ImGui::CreateContext(atlas_.get());
    // CreateContext() leaves another window's context current if there was one, so the new one is
    // selected before its settings are touched.
    CurrentGuiContext const current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui neither reads nor writes its settings and log files in the working
    // directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Lines are anti-aliased by their geometry, as every other shape: the
    // renderer draws untextured shapes without sampling the atlas.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    renderer_->upload_fonts(*io.Fonts);
    // Done last, so the host learns only of a window that is ready for events.
    host_.add_window(*this);
    return {};
}

GlWindow::~GlWindow() {
    ::Display* const display = host_.display();
    host_.remove_window(*this);
    // The renderer goes while its OpenGL context still exists and is current, and that context
    // goes before its X window. gui_ is only ever made after context_, so testing it inside this
    // block is enough. atlas_ is a member and is freed after this body, when the ImGui context
    // using it is gone.
    if (context_) {
        context_->make_current();
        renderer_.reset();
        if (gui_ != nullptr)
            ImGui::DestroyContext(gui_);
        context_.reset();
    }
    if (window_ != None)
        XDestroyWindow(display, window_);
    if (colormap_ != None)
        XFreeColormap(display, colormap_);
    XFlush(display);
}

void GlWindow::handle_event(XEvent const& event) {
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
    // The count tells how many Expose events still follow: a series of 2, 1, 0 asks for one frame,
    // at its end.
    case Expose:
        // The window's contents were lost: a frame draws them again.
        if (event.xexpose.count == 0)
            exposed_ = true;
        return;
    default: return;
    }
    std::vector<GuiEvent> const gui_events = gui_events_of(report);
    events_.insert(events_.end(), gui_events.begin(), gui_events.end());
}

void GlWindow::forget_pointer() {
    events_.clear();
    CurrentGuiContext const current(gui_);
    // ImGui takes this position as no mouse at all, so nothing stays hovered.
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void GlWindow::update_cursor() {
    ImGuiMouseCursor const wanted = ImGui::GetMouseCursor();
    if (wanted == cursor_)
        return;
    cursor_ = wanted;
    if (!ImGui::IsMousePosValid())
        return;
    XDefineCursor(host_.display(), window_,
                  wanted == ImGuiMouseCursor_Hand ? host_.hand_cursor() : host_.arrow_cursor());
    XFlush(host_.display());
}

RedrawDelay GlWindow::paint(double frame_time, PaintCallback const& callback) {
    context_->make_current();
    CurrentGuiContext const current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    int const width = pixels(frame_.width);
    int const height = pixels(frame_.height);
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui refuses a frame that takes no time.
    double const elapsed = frame_time - last_frame_time_;
    io.DeltaTime = elapsed > 1e-6 ? static_cast<float>(elapsed) : 1e-6f;
    // The time never goes back: after frames at 5.0 and 4.9 it stays 5.0, so a frame at 5.1 lasts
    // 0.1 and not 0.2.
    last_frame_time_ = std::max(last_frame_time_, frame_time);
    // The result can be ignored: events left over stay in events_, which keeps wants_frame() true.
    apply_gui_events(events_, io);
    exposed_ = false;

    ImGui::NewFrame();
    // Position and size are given anew each frame, so the ImGui window follows set_frame().
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Begin() reads these three values, so they are pushed before it; PopStyleVar(3) below must
    // match their number.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("helper window", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    // Made after Begin(), since only then is the helper's ImGui window the one whose draw list is
    // returned. It must live until render() has read its layer.
    BaseLayerBuilder base_layer(*ImGui::GetWindowDrawList());
    RedrawDelay const delay = callback ? callback(base_layer) : no_redraw;
    drew_nothing_ = base_layer.drew_nothing();
    ImGui::End();
    ImGui::PopStyleVar(3);
    // The callback's items choose the cursor, and NewFrame() sets it back to the arrow, so it is
    // read after the one and before the next.
    update_cursor();
    ImGui::Render();
    renderer_->render(*ImGui::GetDrawData(), base_layer.layer(), width, height);
    context_->swap();
    return delay;
}

void GlWindow::set_frame(WindowFrame frame) {
    frame_ = frame;
    // The input area is kept within the window: set it again for the new size.
    input_area_set_ = false;
    // input_area_ keeps the area as asked, not as clamped: one 300 wide is cut to 200 in a window
    // of that width and is whole again once the window grows back. frame_ must be set before this
    // call, which clamps to it.
    set_input_area(input_area_);
    XMoveResizeWindow(host_.display(), window_, support::round_saturating<int>(frame.x),
                      support::round_saturating<int>(frame.y), static_cast<unsigned>(pixels(frame.width)),
                      static_cast<unsigned>(pixels(frame.height)));
    XFlush(host_.display());
}

void GlWindow::show() {
    if (!mapped_) {
        XMapWindow(host_.display(), window_);
        mapped_ = true;
    }
    // mapped() already answers true here, so the host can count this window in.
    host_.restack();
    XFlush(host_.display());
}

void GlWindow::hide() {
    if (!mapped_)
        return;
    XUnmapWindow(host_.display(), window_);
    mapped_ = false;
    XFlush(host_.display());
}

void GlWindow::set_input_area(std::optional<ui::Rect> area) {
    // The flag tells an area never sent from one sent as empty, which compare equal.
    if (input_area_set_ && input_area_ == area)
        return;
    input_area_set_ = true;
    input_area_ = area;
    ::Display* const display = host_.display();
    XRectangle rectangle{};
    // A count of 0 makes an empty region, which takes no clicks. Passing None as the region would
    // instead give the whole window back to the pointer.
    int count = 0;
    if (area) {
        rectangle = input_rectangle(*area, frame_);
        count = 1;
    }
    XserverRegion const region = XFixesCreateRegion(display, &rectangle, count);
    XFixesSetWindowShapeRegion(display, window_, ShapeInput, 0, 0, region);
    // The server has copied the region into the window's shape, so it can go at once.
    XFixesDestroyRegion(display, region);
    XFlush(display);
}

ui::TextureId GlWindow::create_texture(std::span<std::uint8_t const> rgba, int width, int height) {
    // The texture belongs to this window's context alone, since contexts are made without sharing.
    context_->make_current();
    return renderer_->create_texture(rgba, width, height);
}

ui::TextureId GlWindow::create_shade_texture(std::span<std::uint8_t const> alpha, int width, int height) {
    context_->make_current();
    return renderer_->create_shade_texture(alpha, width, height);
}

} // namespace mirtel::ui_host
