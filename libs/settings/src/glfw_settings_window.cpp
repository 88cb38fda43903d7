// The settings window on GLFW with Dear ImGui's GLFW and OpenGL 3 back ends.

#include "mirtel/settings/settings_window.h"

#include "input_events.h"
#include "palette.h"
#include "settings_app.h"
#include "settings_style.h"
#include "x11_glfw_window.h"

#include "mirtel/support/text.h"
#include "mirtel/theme/app_icon.h"
#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/gl_setup_watch.h"
#include "mirtel/x11/xlib_handlers.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace mirtel::settings {

namespace {

constexpr int window_width = 880;
constexpr int window_height = 640;
// The application id is the window's instance name (WM_CLASS's first
// string); its class is every Mirtel window's, so that one compositor rule
// by class covers the settings window and the helper's windows alike.
constexpr char const* application_id = "mirtel-settings";
constexpr char const* window_class = "Mirtel";
constexpr int logo_side = 72;
// How many frames an event earns: Dear ImGui settles hover, clicks and
// layout over a few frames after the input that changed them.
constexpr int frames_per_event = 3;

// What GLFW last reported on this thread, for the failure text (GLFW
// reports on the thread of the failing call; a redraw request may fail on a
// background call's thread).
thread_local std::string last_glfw_error;

void keep_glfw_error(int /*code*/, char const* description) {
    last_glfw_error = description ? description : "unknown GLFW error";
}

std::string glfw_failure(std::string_view what) {
    // GLFW's words may quote outside text (the display's name).
    return std::string(what) + ": " +
           (last_glfw_error.empty() ? "unknown GLFW error" : support::with_control_characters_escaped(last_glfw_error));
}

// The window's own state, behind its GLFW user pointer, where its callbacks
// find it (Dear ImGui 1.86's GLFW back end leaves that pointer alone). It
// outlives the window and every redraw request that reaches it.
struct WindowState {
    // Set by every input callback and by redraw requests from any thread;
    // the loop draws a few frames for each.
    std::atomic<bool> woken{false};
    InputEvents input; // main thread
    // Where the pointer's last move, in the order of the events, put it;
    // none before the first. Main thread.
    std::optional<ImVec2> pointer;
};

WindowState& state_of(GLFWwindow* window) {
    return *static_cast<WindowState*>(glfwGetWindowUserPointer(window));
}

void note_input(GLFWwindow* window) {
    state_of(window).woken = true;
}

// Where the pointer was when the event being handled came: GLFW hands the
// moves over in order with the other events. (Asking GLFW would ask the X
// server, which gives where the pointer is now: on a busy machine a click
// read late would land where the pointer went afterwards.)
ImVec2 pointer_at_event(GLFWwindow* window) {
    if (std::optional<ImVec2> const pointer = state_of(window).pointer)
        return *pointer;
    double x = 0;
    double y = 0;
    glfwGetCursorPos(window, &x, &y);
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void queue_input(GLFWwindow* window, InputEvent const& event) {
    state_of(window).input.push(event);
    note_input(window);
}

// The window's callbacks, in place of the ones Dear ImGui's back end would
// install (it is set up without them): keys, characters, buttons and focus
// changes wait in the window's queue for the frames that can take them,
// where the back end would hand them to Dear ImGui at once. Scrolling and
// the pointer entering or leaving go to the back end as they come; every
// event asks for frames.
void install_input_callbacks(GLFWwindow* window, WindowState& state) {
    glfwSetWindowUserPointer(window, &state);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        queue_input(w, input_event::Key{key, action, mods});
    });
    glfwSetCharCallback(window,
                        [](GLFWwindow* w, unsigned code_point) { queue_input(w, input_event::Character{code_point}); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        queue_input(w, input_event::Button{button, action == GLFW_PRESS, pointer_at_event(w)});
    });
    glfwSetWindowFocusCallback(
        window, [](GLFWwindow* w, int focused) { queue_input(w, input_event::Focus{focused == GLFW_TRUE}); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
        ImGui_ImplGlfw_ScrollCallback(w, x, y);
        note_input(w);
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        ImGui_ImplGlfw_CursorEnterCallback(w, entered);
        note_input(w);
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        state_of(w).pointer = ImVec2(static_cast<float>(x), static_cast<float>(y));
        note_input(w);
    });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { note_input(w); });
    glfwSetWindowRefreshCallback(window, note_input);
}

GLuint load_logo_texture() {
    theme::RgbaImage const logo = theme::app_icon(logo_side);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, logo.width, logo.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, logo.pixels.data());
    return texture;
}

void set_icon(GLFWwindow* window) {
    theme::RgbaImage icon = theme::app_icon();
    GLFWimage image{icon.width, icon.height, icon.pixels.data()};
    glfwSetWindowIcon(window, 1, &image);
}

// GLFW, the window and the ImGui context, torn down in reverse order.
class GlfwSession {
public:
    GlfwSession() = default;
    GlfwSession(GlfwSession const&) = delete;
    GlfwSession& operator=(GlfwSession const&) = delete;
    ~GlfwSession() {
        if (imgui_renderer)
            ImGui_ImplOpenGL3_Shutdown();
        if (imgui_platform)
            ImGui_ImplGlfw_Shutdown();
        if (ImGui::GetCurrentContext())
            ImGui::DestroyContext();
        if (window)
            glfwDestroyWindow(window);
        if (initialised)
            glfwTerminate();
    }

    bool initialised = false;
    GLFWwindow* window = nullptr;
    bool imgui_platform = false;
    bool imgui_renderer = false;
};

// Opens GLFW's connection and the window, whose OpenGL context is then the
// current one of this thread.
support::Result<void> open_window(GlfwSession& session, WindowMade const& window_made) {
    // The window cannot outlive its display: when it goes, the process ends
    // as every mode does then, in Mirtel's words and not Xlib's. GLFW opens
    // its own connection, so Xlib's handlers are Mirtel's before it does,
    // and the loss is handed over from the moment the connection exists.
    x11::ConnectionLoss& display_loss = x11::process_ending_loss();
    x11::install_xlib_handlers();
    {
        x11::GlSetupWatch watch(display_loss);
        session.initialised = glfwInit() == GLFW_TRUE;
        if (!session.initialised)
            return std::unexpected(glfw_failure("the window system cannot be used"));
        x11::XDisplay* const display = x11_display_of_glfw();
        x11::end_on_connection_loss(display, display_loss);
        watch.watch(display);

        glfwWindowHintString(GLFW_X11_CLASS_NAME, window_class);
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, application_id);
        session.window = glfwCreateWindow(window_width, window_height, "Mirtel", nullptr, nullptr);
        if (!session.window)
            return std::unexpected(glfw_failure("the settings window cannot be made"));
        glfwMakeContextCurrent(session.window);
    }
    if (window_made)
        window_made(x11_window_of(session.window));
    set_icon(session.window);
    glfwSwapInterval(1);
    return {};
}

// Dear ImGui over the window, in the window's style, its input going
// through `state`.
support::Result<void> set_up_imgui(GlfwSession& session, WindowState& state) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    apply_settings_style(ImGui::GetStyle());
    install_settings_fonts(*io.Fonts);
    io.FontDefault = settings_font(body_text_size);
    session.imgui_platform = ImGui_ImplGlfw_InitForOpenGL(session.window, false);
    session.imgui_renderer = session.imgui_platform && ImGui_ImplOpenGL3_Init("#version 130");
    if (!session.imgui_renderer)
        return std::unexpected(glfw_failure("the settings window cannot be drawn"));
    // After the back end, whose callbacks some of them call.
    install_input_callbacks(session.window, state);
    return {};
}

// Waits for a reason to draw: none while frames are owed, a short while
// while something moves or a text cursor blinks, else for the next event.
void wait_for_input(int frames_left, SettingsApp const& app) {
    if (frames_left > 0)
        glfwPollEvents();
    else if (app.animating())
        glfwWaitEventsTimeout(1.0 / 30);
    else if (ImGui::GetIO().WantTextInput)
        glfwWaitEventsTimeout(0.1); // the text cursor blinks
    else
        glfwWaitEvents();
}

// One frame of the whole window, with the input it can take from the queue.
// True when input is left for the next frame.
bool draw_frame(GLFWwindow* window, WindowState& state, SettingsApp& app) {
    // The colour of the page, which Dear ImGui's window spreads over the
    // whole frame.
    ImVec4 const clear_colour = palette::vector(palette::page);
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    FrameInput const input = state.input.apply(io);
    app.before_frame(io);
    ImGui::NewFrame();
    app.frame([window](char const* title) { glfwSetWindowTitle(window, title); }, input.tab_moves);
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(clear_colour.x, clear_colour.y, clear_colour.z, clear_colour.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    return input.more;
}

// Draws until the user closes the window: a few frames after each input or
// redraw request (counted from the frame that takes the last of the input
// waiting), on and on while something moves, otherwise none.
void run_frames(GLFWwindow* window, WindowState& state, SettingsApp& app) {
    int frames_left = frames_per_event;
    while (!glfwWindowShouldClose(window)) {
        wait_for_input(frames_left, app);
        if (state.woken.exchange(false))
            frames_left = frames_per_event;
        bool const input_left = draw_frame(window, state, app);
        if (frames_left > 0)
            --frames_left;
        if (input_left)
            frames_left = frames_per_event;
    }
}

} // namespace

support::Result<void> run_settings_window(std::filesystem::path const& home, std::shared_ptr<CloudAccount> account,
                                          WindowMade const& window_made) {
    glfwSetErrorCallback(keep_glfw_error);
    WindowState state;
    GlfwSession session;
    MIRTEL_TRY(open_window(session, window_made));
    MIRTEL_TRY(set_up_imgui(session, state));
    GLuint const logo = load_logo_texture();
    // The calls may outlive the window: after disconnect() their requests
    // reach nothing, and GLFW is terminated and the state goes only after
    // that.
    auto redraw = std::make_shared<RedrawRequester>([&state] {
        state.woken = true;
        glfwPostEmptyEvent();
    });
    {
        SettingsApp app(home, std::move(account), redraw,
                        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(logo)));
        run_frames(session.window, state, app);
    }
    redraw->disconnect();
    glDeleteTextures(1, &logo);
    return {};
}

} // namespace mirtel::settings
