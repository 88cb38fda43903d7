// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "gl_window.h"
#include "helper_windows.h"

#include "imgui_drawing_area.h"
#include "imgui_fonts.h"
#include "mirtel/ui/overlay_effects.h"
#include "mirtel/ui/value_animations.h"
#include "private_x_server.h"

#include "gl_driver.h"
#include "window_identity.h"
#include <imgui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mirtel::ui_host {
namespace {

using x11::test_fixtures::PrivateXServer;
using x11::test_fixtures::XServerOptions;

constexpr auto wait_limit = std::chrono::seconds(30);

struct Argb {
    int a = 0;
    int r = 0;
    int g = 0;
    int b = 0;
};

std::ostream& operator<<(std::ostream& out, Argb const& pixel) {
    return out << "(a " << pixel.a << ", r " << pixel.r << ", g " << pixel.g << ", b " << pixel.b << ")";
}

bool near(Argb const& pixel, Argb const& expected, int tolerance) {
    return std::abs(pixel.a - expected.a) <= tolerance && std::abs(pixel.r - expected.r) <= tolerance &&
           std::abs(pixel.g - expected.g) <= tolerance && std::abs(pixel.b - expected.b) <= tolerance;
}

// A private X server with a compositing manager, the helper's X11 host on
// it, and a connection of the test's own that plays the other applications.
class HelperWindows : public testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(XServerOptions options) {
        auto server = PrivateXServer::start(options);
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        auto host = X11Host::open();
        ASSERT_TRUE(host) << host.error();
        host_ = std::move(*host);
        auto visual = GlxVisual::choose(*host_);
        ASSERT_TRUE(visual) << visual.error();
        visual_ = *visual;
        test_support::keep_gl_driver_loaded();
        other_ = XOpenDisplay(server_->display_name().c_str());
        ASSERT_NE(other_, nullptr);
    }

    void TearDown() override {
        if (other_ != nullptr)
            XCloseDisplay(other_);
    }

    // A plain window of another application, mapped and opaque.
    Window map_other_window(int x, int y, unsigned width, unsigned height, unsigned long colour) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour;
        attributes.event_mask = ButtonPressMask;
        Window const window = XCreateWindow(other_, DefaultRootWindow(other_), x, y, width, height, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XMapWindow(other_, window);
        XSync(other_, False);
        return window;
    }

    // Lets the helper handle its events until `done` holds (or the limit passes).
    bool wait_until(std::function<bool()> const& done) {
        auto const deadline = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < deadline) {
            host_->handle_events();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The values of the window's pixels from its top left, row by row.
    std::vector<unsigned long> window_pixels(Window window, int width, int height) {
        XSync(other_, False);
        XImage* image = XGetImage(other_, window, 0, 0, width, height, AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }

    Argb pixel(Window window, int x, int y) {
        XImage* image = XGetImage(other_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {-1, -1, -1, -1};
        unsigned long const value = XGetPixel(image, 0, 0);
        int const depth = image->depth;
        XDestroyImage(image);
        Argb const argb{static_cast<int>(value >> 24 & 0xFF), static_cast<int>(value >> 16 & 0xFF),
                        static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)};
        return depth == 32 ? argb : Argb{255, argb.r, argb.g, argb.b};
    }

    // What the compositing manager shows at (x, y).
    Argb screen_pixel(int x, int y) {
        Argb pixel = this->pixel(DefaultRootWindow(other_), x, y);
        pixel.a = 255;
        return pixel;
    }

    std::vector<Window> stacking_order() {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(other_, DefaultRootWindow(other_), &root, &parent, &children, &count);
        std::vector<Window> order(children, children + count);
        if (children != nullptr)
            XFree(children);
        return order;
    }

    bool received_button_press(Window window) {
        XSync(other_, False);
        XEvent event;
        return XCheckTypedWindowEvent(other_, window, ButtonPress, &event) != 0;
    }

    // Paints `window` until ImGui sees the left button pressed in it.
    bool wait_for_press_in(GlWindow& window) {
        bool pressed = false;
        double time = 0.0;
        return wait_until([&] {
            time += 0.02;
            window.paint(time, [&](BaseLayerBuilder&) {
                pressed = pressed || ImGui::IsMouseDown(ImGuiMouseButton_Left);
                return no_redraw;
            });
            return pressed;
        });
    }

    support::Result<std::unique_ptr<GlWindow>> create(int level, WindowFrame frame,
                                                      x11::WindowType type = x11::WindowType::Dock) {
        return GlWindow::create(*host_, visual_, level, type, frame, "Mirtel (guide)", ui::helper_faces);
    }

    std::unique_ptr<PrivateXServer> server_;
    std::unique_ptr<X11Host> host_;
    GlxVisual visual_;
    ::Display* other_ = nullptr;
};

// Half-transparent orange, as ImGui takes it (straight alpha).
constexpr ImU32 straight_orange = IM_COL32(255, 128, 0, 128);

RedrawDelay paint_square(BaseLayerBuilder&) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(20, 20), ImVec2(120, 120), straight_orange);
    return std::chrono::milliseconds(250);
}

// The square and two lines in the helper's fonts, for the screenshot.
RedrawDelay paint_scene(BaseLayerBuilder& base_layer) {
    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    draw_list.AddText(font(atlas, ui::helper_faces, ui::FontFamily::Bold, 30), 30, ImVec2(20, 180), IM_COL32_WHITE,
                      "Kuo galiu jums padėti?");
    draw_list.AddText(font(atlas, ui::helper_faces, ui::FontFamily::Regular, 23), 23, ImVec2(20, 220),
                      IM_COL32(200, 204, 210, 255), "Žiūriu į ekraną… → Ж ✓");
    return paint_square(base_layer);
}

TEST_F(HelperWindows, PaintedColoursArePremultipliedAndCompositedOverTheWindowsBelow) {
    // Blue, unlike the compositing manager's grey root.
    map_other_window(0, 0, 400, 300, 0x2050A0);
    auto overlay = create(overlay_level, {0, 0, 400, 300});
    ASSERT_TRUE(overlay) << overlay.error();
    (*overlay)->show();
    EXPECT_EQ((*overlay)->paint(0.5, paint_scene), std::chrono::milliseconds(250));
    XSync(other_, False);

    Window const own = (*overlay)->x_window();
    Argb const painted = pixel(own, 70, 70);
    EXPECT_TRUE(near(painted, {128, 128, 64, 0}, 1)) << painted;
    Argb const unpainted = pixel(own, 300, 200);
    EXPECT_TRUE(near(unpainted, {0, 0, 0, 0}, 0)) << unpainted;

    // The premultiplied orange plus the blue below times (1 − 128/255).
    Argb const composited{255, 128 + 16, 64 + 40, 0 + 80};
    EXPECT_TRUE(wait_until([&] { return near(screen_pixel(70, 70), composited, 2); })) << screen_pixel(70, 70);
    EXPECT_TRUE(near(screen_pixel(300, 200), {255, 0x20, 0x50, 0xA0}, 0)) << screen_pixel(300, 200);
    server_->run("import -window root " + testing::TempDir() + "mirtel_helper_window_composited.png");
}

// The shade behind the helper and the eye's glow over the veil, painted
// into `window` (640 x 400) in the window's base layer, which draws them as
// shaded rectangles, or inside a clip, where they are drawn as their
// meshes.
void paint_gradients(GlWindow& window, bool as_meshes) {
    ui::ValueAnimations animations;
    ui::Rect const area_rect{{0, 0}, {640, 400}};
    window.paint(1.1, [&](BaseLayerBuilder& base_layer) {
        ImGuiDrawingArea area(animations, 1.1, window.faces(), {{}, area_rect.max}, &base_layer);
        ui::Painter& painter = area.painter();
        painter.fill_rect(area_rect, 0.0f, ui::colours::veil);
        if (as_meshes)
            painter.push_clip(area_rect);
        ui::paint_backdrop(painter, {{300, 180}, {560, 330}}, 1.0f);
        ui::paint_eye_glow(painter, area_rect, {470, 280}, 1.0f, 1.1);
        if (as_meshes)
            painter.pop_clip();
        return no_redraw;
    });
}

// How far two pictures of the same size are apart, in levels of 0 … 255:
// at worst, and in how many pixels by more than one level, over the
// channels at `shifts`.
struct Apart {
    int worst = 0;
    std::size_t beyond_one = 0;
};
Apart apart(std::vector<unsigned long> const& a, std::vector<unsigned long> const& b,
            std::initializer_list<int> shifts) {
    Apart result;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int off = 0;
        for (int shift : shifts)
            off = std::max(off,
                           std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)));
        result.worst = std::max(result.worst, off);
        result.beyond_one += off > 1 ? 1 : 0;
    }
    return result;
}

// Gradients painted under everything else go to the window's base layer and are
// drawn as shaded rectangles; inside a clip they are drawn as their meshes.
// Both pictures agree within about a level: fewer than one pixel in a
// hundred is two levels apart, where the meshes blended one over the other
// round each blend to a level.
TEST_F(HelperWindows, GradientsUnderEverythingElseLookAsTheirMeshes) {
    constexpr int width = 640;
    constexpr int height = 400;
    auto overlay = create(overlay_level, {0, 0, width, height});
    ASSERT_TRUE(overlay) << overlay.error();
    (*overlay)->show();
    auto const picture = [&](bool as_meshes) {
        paint_gradients(**overlay, as_meshes);
        return window_pixels((*overlay)->x_window(), width, height);
    };
    std::vector<unsigned long> const meshes = picture(true);
    std::vector<unsigned long> const rects = picture(false);
    ASSERT_EQ(meshes.size(), std::size_t{width} * height);
    ASSERT_EQ(rects.size(), meshes.size());
    Apart const difference = apart(meshes, rects, {0, 8, 16, 24});
    EXPECT_LE(difference.worst, 2);
    EXPECT_LE(difference.beyond_one, meshes.size() / 100);
}

// On the composited screen the window's colour and alpha each carry their
// level of rounding, and the alpha's is multiplied by the desktop below:
// over a white desktop the two pictures are up to three levels apart, more
// than one level in about one pixel in fourteen; over black, as in the
// window, up to two and in one in a hundred and fifty.
TEST_F(HelperWindows, GradientsUnderEverythingElseLookAsTheirMeshesOnTheCompositedScreen) {
    constexpr int width = 640;
    constexpr int height = 400;
    auto overlay = create(overlay_level, {0, 0, width, height});
    ASSERT_TRUE(overlay) << overlay.error();
    struct Desktop {
        unsigned long colour;
        int worst;
        std::size_t beyond_one_in; // at most one pixel in this many
    };
    for (Desktop const desktop : {Desktop{0x000000, 2, 100}, Desktop{0x808080, 3, 10}, Desktop{0xFFFFFF, 3, 10}}) {
        SCOPED_TRACE(desktop.colour);
        Window const below = map_other_window(0, 0, width, height, desktop.colour);
        (*overlay)->show();
        // What the screen shows once the compositing manager has drawn the
        // window's picture over the desktop (within its rounding).
        auto const picture = [&](bool as_meshes) {
            paint_gradients(**overlay, as_meshes);
            std::vector<unsigned long> const own = window_pixels((*overlay)->x_window(), width, height);
            std::vector<unsigned long> screen;
            bool const shown = wait_until([&] {
                screen = window_pixels(DefaultRootWindow(other_), width, height);
                for (std::size_t i = 0; i < own.size(); ++i)
                    for (int shift : {0, 8, 16}) {
                        int const alpha = static_cast<int>(own[i] >> 24 & 0xFF);
                        int const under = static_cast<int>(desktop.colour >> shift & 0xFF);
                        int const expected =
                            static_cast<int>(own[i] >> shift & 0xFF) + (under * (255 - alpha) + 127) / 255;
                        if (std::abs(static_cast<int>(screen[i] >> shift & 0xFF) - expected) > 1)
                            return false;
                    }
                return true;
            });
            EXPECT_TRUE(shown) << "the compositing manager shows the window";
            return screen;
        };
        std::vector<unsigned long> const meshes = picture(true);
        std::vector<unsigned long> const rects = picture(false);
        ASSERT_EQ(rects.size(), meshes.size());
        Apart const difference = apart(meshes, rects, {0, 8, 16});
        EXPECT_LE(difference.worst, desktop.worst);
        EXPECT_LE(difference.beyond_one, meshes.size() / desktop.beyond_one_in);
        XDestroyWindow(other_, below);
        XSync(other_, False);
    }
}

// The painter cuts a rounded rectangle into triangles its own way, which
// changes no pixel of Dear ImGui's anti-aliased fill.
TEST_F(HelperWindows, RoundedRectanglesShowDearImGuisPixels) {
    constexpr int width = 400;
    constexpr int height = 300;
    auto overlay = create(overlay_level, {0, 0, width, height});
    ASSERT_TRUE(overlay) << overlay.error();
    (*overlay)->show();
    ui::ValueAnimations animations;
    struct Rounded {
        ui::Rect rect;
        float rounding;
    };
    Rounded const shapes[] = {{{{20.5f, 30.25f}, {370.0f, 270.75f}}, 24.0f}, {{{60, 60}, {104, 104}}, 22.0f}};
    auto const picture = [&](bool own) {
        (*overlay)->paint(0.0, [&](BaseLayerBuilder& base_layer) {
            ImGuiDrawingArea area(animations, 0.0, (*overlay)->faces(), {{}, {width, height}}, &base_layer);
            for (Rounded const& shape : shapes)
                if (own)
                    area.painter().fill_rect(shape.rect, shape.rounding, ui::colours::panel);
                else
                    ImGui::GetWindowDrawList()->AddRectFilled({shape.rect.min.x, shape.rect.min.y},
                                                              {shape.rect.max.x, shape.rect.max.y},
                                                              IM_COL32(20, 22, 26, 255), shape.rounding);
            return no_redraw;
        });
        return window_pixels((*overlay)->x_window(), width, height);
    };
    std::vector<unsigned long> const own = picture(true);
    ASSERT_EQ(own.size(), std::size_t{width} * height);
    EXPECT_EQ(own, picture(false));
    EXPECT_EQ(own[150 * width + 200] & 0xFFFFFFFF, 0xFF14161Au);
}

TEST_F(HelperWindows, AWindowTakesClicksOnlyInsideItsInputArea) {
    Window const below = map_other_window(0, 0, 400, 300, 0x808080);
    auto overlay = create(overlay_level, {0, 0, 400, 300});
    ASSERT_TRUE(overlay) << overlay.error();
    (*overlay)->show();
    (*overlay)->paint(0.0, paint_square);

    // At first it lets every click through.
    ASSERT_EQ(server_->run("xdotool mousemove 70 70 click 1"), 0);
    EXPECT_TRUE(wait_until([&] { return received_button_press(below); }));

    (*overlay)->set_input_area(ui::Rect{{50, 50}, {150, 100}});
    ASSERT_EQ(server_->run("xdotool mousemove 70 70 click 1"), 0);
    EXPECT_TRUE(wait_for_press_in(**overlay));
    EXPECT_FALSE(received_button_press(below));
    ASSERT_EQ(server_->run("xdotool mousemove 200 200 click 1"), 0);
    EXPECT_TRUE(wait_until([&] { return received_button_press(below); })) << "outside the area";

    (*overlay)->set_input_area(std::nullopt);
    ASSERT_EQ(server_->run("xdotool mousemove 80 80 click 1"), 0);
    EXPECT_TRUE(wait_until([&] { return received_button_press(below); }));
}

TEST_F(HelperWindows, TheMenuStaysAboveTheOverlayAndBothAboveWindowsMappedLater) {
    auto overlay = create(overlay_level, {0, 0, 1920, 1080});
    ASSERT_TRUE(overlay) << overlay.error();
    auto menu = create(menu_level, {0, 0, 1, 1}, x11::WindowType::PopupMenu);
    ASSERT_TRUE(menu) << menu.error();
    EXPECT_FALSE((*menu)->visible());
    (*menu)->set_frame({600, 400, 300, 200});
    (*menu)->show();
    (*overlay)->show();
    std::vector<Window> const helpers{(*overlay)->x_window(), (*menu)->x_window()};
    auto const helpers_on_top = [&] {
        std::vector<Window> const order = stacking_order();
        return order.size() >= 2 && std::vector<Window>(order.end() - 2, order.end()) == helpers;
    };
    EXPECT_TRUE(helpers_on_top());

    map_other_window(500, 300, 400, 400, 0xFFFFFF);
    EXPECT_FALSE(helpers_on_top());
    EXPECT_TRUE(wait_until(helpers_on_top));

    (*menu)->hide();
    EXPECT_FALSE((*menu)->visible());
}

TEST_F(HelperWindows, AClickOnThePanelLeavesTheInputFocusWhereItWas) {
    Window const application = map_other_window(0, 0, 800, 600, 0xFFFFFF);
    XSetInputFocus(other_, application, RevertToParent, CurrentTime);
    XSync(other_, False);
    auto panel = create(overlay_level, {100, 100, 300, 150});
    ASSERT_TRUE(panel) << panel.error();
    (*panel)->set_input_area(ui::Rect{{0, 0}, {300, 150}});
    (*panel)->show();
    (*panel)->paint(0.0, paint_square);

    ASSERT_EQ(server_->run("xdotool mousemove 150 150 click 1"), 0);
    EXPECT_TRUE(wait_for_press_in(**panel));
    EXPECT_FALSE(received_button_press(application));
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(other_, &focus, &revert);
    EXPECT_EQ(focus, application);
}

// The cursor the X server shows now, as its hot spot and pixels.
std::vector<unsigned long> shown_cursor(::Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr)
        return {};
    std::vector<unsigned long> cursor{image->xhot, image->yhot};
    cursor.insert(cursor.end(), image->pixels, image->pixels + std::size_t{image->width} * image->height);
    XFree(image);
    return cursor;
}

TEST_F(HelperWindows, TheCursorIsThePointingHandWhileTheGuiAsksForIt) {
    auto panel = create(overlay_level, {100, 100, 300, 150});
    ASSERT_TRUE(panel) << panel.error();
    (*panel)->set_input_area(ui::Rect{{0, 0}, {300, 150}});
    (*panel)->show();
    ASSERT_EQ(server_->run("xdotool mousemove 150 150"), 0);
    double time = 0.0;
    auto const paint_asking_for = [&](ImGuiMouseCursor cursor) {
        bool pointer_known = false;
        (*panel)->paint(time += 0.02, [&](BaseLayerBuilder&) {
            pointer_known = ImGui::IsMousePosValid();
            ImGui::SetMouseCursor(cursor);
            return no_redraw;
        });
        return pointer_known;
    };
    ASSERT_TRUE(wait_until([&] { return paint_asking_for(ImGuiMouseCursor_Arrow); }));
    std::vector<unsigned long> const arrow = shown_cursor(other_);
    paint_asking_for(ImGuiMouseCursor_Hand);
    std::vector<unsigned long> const hand = shown_cursor(other_);
    paint_asking_for(ImGuiMouseCursor_TextInput); // anything but the hand is the arrow
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(shown_cursor(other_), arrow);
}

// Window managers, compositing managers and their users' rules know the
// helper's windows by these; the overlay's title changes with the language.
TEST_F(HelperWindows, SayWhatTheyAreAndWhoseTheyAre) {
    std::vector<std::string> common = test_support::identity_lines();
    common.push_back("_NET_WM_WINDOW_OPACITY(CARDINAL) = 4294967295\n");
    common.push_back("_GTK_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0\n");
    struct Case {
        char const* name;
        int level;
        x11::WindowType type;
        char const* type_line;
    };
    Case const cases[] = {
        {"overlay", overlay_level, x11::WindowType::Dock, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DOCK\n"},
        {"menu", menu_level, x11::WindowType::PopupMenu,
         "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_POPUP_MENU\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = create(c.level, {0, 0, 300, 200}, c.type);
        ASSERT_TRUE(window) << window.error();
        std::string const properties = test_support::xprop_of((*window)->x_window());
        for (std::string const& line : common)
            EXPECT_NE(properties.find(line), std::string::npos) << line << properties;
        EXPECT_NE(properties.find(c.type_line), std::string::npos) << properties;
    }
}

TEST_F(HelperWindows, AWindowIsNeverSmallerThanOnePixel) {
    auto panel = create(menu_level, {0, 0, 1, 1});
    ASSERT_TRUE(panel) << panel.error();
    (*panel)->set_frame({10, 20, 0.4, 0});
    (*panel)->show();
    (*panel)->paint(0.0, paint_square);
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(other_, (*panel)->x_window(), &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    EXPECT_EQ(depth, 32u);
}

class HelperWindowsWithoutCompositing : public HelperWindows {
protected:
    void SetUp() override { start({.compositing = false}); }
};

// The overlay waits hidden for a compositing manager, and the tray menu
// opens all the same (black where it would be transparent), so that the
// user can quit.
TEST_F(HelperWindowsWithoutCompositing, WindowsAreMadeAndDrawnAllTheSame) {
    auto menu = create(menu_level, {100, 100, 300, 200}, x11::WindowType::PopupMenu);
    ASSERT_TRUE(menu) << menu.error();
    (*menu)->show();
    (*menu)->paint(0.0, paint_square);
    XSync(other_, False);
    Argb const painted = pixel((*menu)->x_window(), 70, 70);
    EXPECT_TRUE(near(painted, {128, 128, 64, 0}, 1)) << painted;
}

TEST(X11HostWithoutDisplay, IsNoGraphicsAdapter) {
    char const* previous = std::getenv("DISPLAY");
    std::string const saved = previous != nullptr ? previous : "";
    setenv("DISPLAY", ":9999", 1);
    auto host = X11Host::open();
    if (previous != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_FALSE(host);
    EXPECT_EQ(host.error(), "no graphics adapter: the X display :9999 cannot be opened");
}

} // namespace
} // namespace mirtel::ui_host
