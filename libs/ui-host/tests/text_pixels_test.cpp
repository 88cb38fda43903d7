// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "gl_driver.h"
#include "gl_window.h"
#include "helper_windows.h"
#include "host_run.h"
#include "imgui_drawing_area.h"
#include "mirtel/ui/tray_menu_view.h"
#include "mirtel/ui/value_animations.h"
#include "private_x_server.h"
#include "sample_phases.h"
#include "subprocess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace mirtel::ui_host {
namespace {

using x11::test_fixtures::PrivateXServer;

// The red, green and blue of a rectangle of pixels, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> pixels;

    std::array<int, 3> const& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

Picture read_picture(::Display* display, unsigned long window, int x, int y, int width, int height) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    Picture picture;
    if (image == nullptr)
        return picture;
    picture.width = width;
    picture.height = height;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            unsigned long const value = XGetPixel(image, column, row);
            picture.pixels.push_back({static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                                      static_cast<int>(value & 0xFF)});
        }
    XDestroyImage(image);
    return picture;
}

// How far a pixel has gone from the background towards the text's colour:
// 0 at the background, 1 at the text colour.
double progress(std::array<int, 3> const& pixel, ui::Colour background, ui::Colour text) {
    std::array<int, 3> const from{background.r, background.g, background.b};
    std::array<int, 3> const to{text.r, text.g, text.b};
    double along = 0.0;
    double length = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        along += double(pixel[c] - from[c]) * (to[c] - from[c]);
        length += double(to[c] - from[c]) * (to[c] - from[c]);
    }
    return along / length;
}

// How sharp a text is drawn over a flat background: the share of its ink
// that reaches 90 % of the way to the text's colour. Its ink is every pixel
// at least half way there: the glyphs' bodies, without the faint fringe of
// anti-aliasing that every edge has, however sharp. Stems drawn between
// pixels (a glyph baked once across and placed at a fraction of a pixel, or
// scaled from a larger face) spread over two grey pixels that never reach
// the colour.
double ink_reaching_its_colour(Picture const& picture, ui::Colour background, ui::Colour text) {
    int ink = 0;
    int reaching = 0;
    for (std::array<int, 3> const& pixel : picture.pixels) {
        double const p = progress(pixel, background, text);
        ink += p >= 0.5 ? 1 : 0;
        reaching += p >= 0.9 ? 1 : 0;
    }
    return ink == 0 ? 0.0 : double(reaching) / ink;
}

// The tray menu's white text: its brightest pixel, the least of its three
// channels.
int brightest(Picture const& picture) {
    int best = 0;
    for (std::array<int, 3> const& pixel : picture.pixels)
        best = std::max(best, std::min({pixel[0], pixel[1], pixel[2]}));
    return best;
}

class TextPixels : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start();
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        reader_ = XOpenDisplay(server_->display_name().c_str());
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        if (reader_ != nullptr)
            XCloseDisplay(reader_);
    }

    std::unique_ptr<PrivateXServer> server_;
    ::Display* reader_ = nullptr;
};

// The click step as tools/screenshots shows it, in English on 1920 x 1080:
// the step's detail line, regular 22 in the muted text colour, read from
// the composited screen.
TEST_F(TextPixels, TheStepsDetailLineReachesItsColour) {
    std::optional<session::State> const state = tools::sample_state("click-step", configuration::Language::English);
    ASSERT_TRUE(state);
    session::PublishedState const published(*state);
    auto run = tools::HostRun::start(published, configuration::Language::English);
    ASSERT_TRUE(run) << run.error();
    test_support::keep_gl_driver_loaded();
    ui::OverlayFrame frame;
    for (double const time : {0.1, 0.4, 1.0, 2.2, 3.4, 4.6})
        frame = (*run)->frame(time);
    ASSERT_EQ(frame.panel, ui::PanelPresence::Shown);

    // The detail line's box in the panel: inside the border (3) and the
    // padding (20), right of the badge (indent 8, badge 56, gap 20), below
    // the heading's top (4 down), the instruction's one row (bold 34) and
    // the line spacing (6); one row of regular 22.
    ui::Rect const panel = frame.staging.panel;
    int const left = static_cast<int>(panel.min.x) + 3 + 20 + 8 + 56 + 20;
    int const top = static_cast<int>(panel.min.y) + 3 + 20 + 4 + 34 + 6;
    int const right = static_cast<int>(panel.max.x) - 3 - 20;
    unsigned long const root = DefaultRootWindow(reader_);
    // The compositing manager shows the frame a little later.
    ASSERT_TRUE(support::test_fixtures::eventually(
        [&] {
            std::array<int, 3> const inside = read_picture(reader_, root, left, top - 3, 1, 1).at(0, 0);
            return inside == std::array<int, 3>{ui::colours::panel.r, ui::colours::panel.g, ui::colours::panel.b};
        },
        std::chrono::seconds(20)));
    Picture const detail = read_picture(reader_, root, left, top, right - left, 22);
    double const share = ink_reaching_its_colour(detail, ui::colours::panel, ui::colours::muted_text);
    EXPECT_GE(share, 0.30);
    server_->run("import -window root " + testing::TempDir() + "mirtel_click_step_detail.png");
}

// The tray menu as it opens, its items in white regular 15 on the panel
// colour: the text reaches white.
TEST_F(TextPixels, TheTrayMenusTextReachesWhite) {
    auto x11 = X11Host::open();
    ASSERT_TRUE(x11) << x11.error();
    auto visual = GlxVisual::choose(**x11);
    ASSERT_TRUE(visual) << visual.error();
    test_support::keep_gl_driver_loaded();
    std::vector<ui::TrayMenuEntry> const entries =
        ui::tray_menu("Ask for help", "Settings", "Quit", configuration::default_shortcut);
    ui::Vec2 const size = ui::tray_menu_size(entries);
    auto menu = GlWindow::create(**x11, *visual, menu_level, x11::WindowType::PopupMenu, {100, 100, size.x, size.y},
                                 "Mirtel", ui::tray_menu_faces);
    ASSERT_TRUE(menu) << menu.error();
    (*menu)->show();
    ui::ValueAnimations animations;
    ui::TrayMenuHighlight highlight;
    (*menu)->paint(0.0, [&](BaseLayerBuilder&) {
        ImGuiDrawingArea area(animations, 0.0, (*menu)->faces(), {{}, size});
        ui::paint_tray_menu(area, entries, highlight);
        return no_redraw;
    });
    // The items' labels: the left half of the rows, inside the amber edge.
    int const inset = static_cast<int>(ui::tray_menu_padding) + 2;
    Picture const labels = read_picture(reader_, (*menu)->x_window(), inset, inset, static_cast<int>(size.x / 2),
                                        static_cast<int>(size.y) - 2 * inset);
    EXPECT_GE(brightest(labels), 250);
    server_->run("import -window root " + testing::TempDir() + "mirtel_tray_menu_text.png");
}

} // namespace
} // namespace mirtel::ui_host
