// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "helper_windows.h"
#include "host_run.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include "gl_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::ui_host {
namespace {

using session::SpeechState;
using x11::test_fixtures::PrivateXServer;
namespace phase = session::phase;

// A premultiplied pixel as the window holds it.
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

std::ostream& operator<<(std::ostream& out, Pixel const& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

bool near(Pixel const& p, ui::Colour expected, int tolerance = 1) {
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance && std::abs(p.a - expected.a) <= tolerance;
}

// The real overlay on a private X server: the product's host painting the
// scene at fixed frame times, read back from the window's own pixels
// (premultiplied, as the compositing manager takes them).
class OverlayPixels : public testing::Test {
protected:
    void SetUp() override { start_server({}); }
    void TearDown() override {
        test_support::keep_gl_driver_loaded();
        run_.reset();
        if (reader_ != nullptr)
            XCloseDisplay(reader_);
    }

    // A server of its own, and a connection to read it.
    void start_server(x11::test_fixtures::XServerOptions options) {
        run_.reset();
        if (reader_ != nullptr)
            XCloseDisplay(reader_);
        reader_ = nullptr;
        server_.reset();
        auto server = PrivateXServer::start(std::move(options));
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        reader_ = XOpenDisplay(server_->display_name().c_str());
        ASSERT_NE(reader_, nullptr);
    }

    void show(session::State state, std::initializer_list<double> times) {
        published_.publish(std::move(state));
        auto run = tools::HostRun::start(published_, configuration::Language::English);
        ASSERT_TRUE(run) << run.error();
        run_ = std::move(*run);
        test_support::keep_gl_driver_loaded(); // before any run is ended
        for (double time : times)
            last_ = run_->frame(time);
    }

    Pixel pixel(unsigned long window, int x, int y) {
        XSync(reader_, False);
        XImage* image = XGetImage(reader_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {-1, -1, -1, -1};
        unsigned long const value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                static_cast<int>(value & 0xFF), static_cast<int>(value >> 24 & 0xFF)};
    }
    // The values of a rectangle of the window's pixels, row by row.
    std::vector<unsigned long> pixels(unsigned long window, ui::Rect const& area) {
        XSync(reader_, False);
        auto const width = static_cast<unsigned>(area.width());
        auto const height = static_cast<unsigned>(area.height());
        std::vector<unsigned long> values;
        XImage* image = XGetImage(reader_, window, static_cast<int>(area.min.x), static_cast<int>(area.min.y), width,
                                  height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return values;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                values.push_back(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
        XDestroyImage(image);
        return values;
    }

    Pixel overlay_pixel(float x, float y) {
        return pixel(run_->host->overlay().x_window(), static_cast<int>(x), static_cast<int>(y));
    }

    std::unique_ptr<PrivateXServer> server_;
    ::Display* reader_ = nullptr;
    session::PublishedState published_{session::State{phase::Idle{}, SpeechState::Silent}};
    std::unique_ptr<tools::HostRun> run_;
    ui::OverlayFrame last_;
};

// A click step on the Scan button at (700, 400).
phase::ClickStep scan_button_step() {
    phase::ClickStep step;
    step.step.instruction = "Click the Scan button";
    step.step.target = {700, 400, 100, 40};
    step.step_number = 2;
    return step;
}

TEST_F(OverlayPixels, AClickStepDimsAroundTheTargetAndFramesItInAmber) {
    phase::ClickStep step = scan_button_step();
    step.step.detail = "It is at the top of the window.";
    show({step, SpeechState::Silent}, {1.0, 1.3, 2.6, 3.7});
    ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
    ASSERT_EQ(last_.visibility, 1.0f);

    ui::Colour const dimmed{6, 7, 10, 153};
    EXPECT_TRUE(near(overlay_pixel(100, 100), dimmed)) << overlay_pixel(100, 100);
    EXPECT_TRUE(near(overlay_pixel(750, 900), dimmed)) << overlay_pixel(750, 900);
    // The hole over the target, and the round inner corner of the hole.
    EXPECT_TRUE(near(overlay_pixel(750, 420), ui::colours::transparent, 0)) << overlay_pixel(750, 420);
    EXPECT_TRUE(near(overlay_pixel(689, 389), dimmed)) << overlay_pixel(689, 389);
    // The frame: 5 wide inside the target grown by 12.
    EXPECT_TRUE(near(overlay_pixel(750, 390), ui::colours::amber)) << overlay_pixel(750, 390);
    EXPECT_TRUE(near(overlay_pixel(750, 449), ui::colours::amber)) << overlay_pixel(750, 449);
    EXPECT_TRUE(near(overlay_pixel(750, 386), dimmed)) << overlay_pixel(750, 386);

    // The panel's inside, below its text, is the panel colour.
    ui::Rect const panel = last_.staging.panel;
    Pixel const inside = overlay_pixel(panel.min.x + 40, panel.max.y - 10);
    EXPECT_TRUE(near(inside, ui::colours::panel)) << inside;
    Pixel const border = overlay_pixel(centre(panel).x, panel.max.y - 1.5f);
    EXPECT_TRUE(near(border, ui::colours::amber, 2)) << border;
    server_->run("import -window root " + testing::TempDir() + "mirtel_overlay_click_step.png");
}

TEST_F(OverlayPixels, ThinkingVeilsTheScreenAndTheEyeGlows) {
    // At 4.1 s the glow's cycle starts again: its ring is still invisible.
    show({phase::Thinking{"scan a document"}, SpeechState::Silent}, {0.1, 0.5, 1.2, 2.5, 4.1});
    ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
    EXPECT_TRUE(last_.clickable);
    ui::Colour const veil{5, 5, 7, 115};
    EXPECT_TRUE(near(overlay_pixel(100, 100), veil)) << overlay_pixel(100, 100);
    EXPECT_TRUE(near(overlay_pixel(1000, 150), veil)) << overlay_pixel(1000, 150);
    // Half way through its cycle the glow's bright ring is 0.54 of the way
    // from the eye to the farthest corner of the screen: amber over the veil.
    last_ = run_->frame(5.1);
    ui::Vec2 const eye = last_.staging.mascot.eye();
    // The helper rests at the bottom right: the top-left corner is farthest.
    ui::Vec2 const on_ring = eye * (1 - 0.515f * 1.05f);
    Pixel const ring = overlay_pixel(static_cast<int>(on_ring.x), static_cast<int>(on_ring.y));
    EXPECT_GT(ring.r, 50) << ring;
    EXPECT_GT(ring.r, ring.b + 30) << ring;
    ui::Rect const panel = last_.staging.panel;
    Pixel const inside = overlay_pixel(panel.min.x + 40, panel.max.y - 10);
    EXPECT_TRUE(near(inside, ui::colours::panel)) << inside;
    server_->run("import -window root " + testing::TempDir() + "mirtel_overlay_thinking.png");
}

TEST_F(OverlayPixels, TheOverlayFollowsThePrimaryMonitorWhenTheMonitorsChange) {
    show({phase::Transcribing{}, SpeechState::Silent}, {0.1});
    EXPECT_EQ(run_->host->overlay().frame(), (WindowFrame{0, 0, 1920, 1080}));
    double time = 0.1;
    // The change itself asks the main loop for a frame: a phase that is not
    // animating asks for none.
    auto const wants_frame = [&] {
        run_->x11->handle_events();
        return run_->host->wants_frame();
    };
    ASSERT_TRUE(support::test_fixtures::eventually(
        [&] {
            if (wants_frame())
                (void)run_->frame(time += 0.1);
            return !wants_frame();
        },
        std::chrono::seconds(20)));
    ASSERT_EQ(server_->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    EXPECT_TRUE(support::test_fixtures::eventually(wants_frame, std::chrono::seconds(20)));
    EXPECT_TRUE(support::test_fixtures::eventually(
        [&] {
            (void)run_->frame(time += 0.1);
            return run_->host->overlay().frame() == WindowFrame{1000, 300, 800, 600};
        },
        std::chrono::seconds(20)));
    // Left of and above the screen's origin: the part on the screen.
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(-960, -540, 1920, 1080));
    EXPECT_TRUE(support::test_fixtures::eventually(
        [&] {
            (void)run_->frame(time += 0.1);
            return run_->host->overlay().frame() == WindowFrame{0, 0, 960, 540};
        },
        std::chrono::seconds(20)));
}

// The panel's area is where the overlay takes the pointer; elsewhere clicks
// go through, except while the helper thinks.
TEST_F(OverlayPixels, TheOverlayTakesThePointerOverThePanelOnly) {
    show({scan_button_step(), SpeechState::Silent}, {0.5, 1.0, 2.2});
    ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
    ui::Rect const area = last_.staging.panel_area();
    auto const input = [&] {
        // The host's requests first: the server may serve the reader first
        // what the host has only just sent.
        XSync(run_->x11->display(), False);
        XSync(reader_, False);
        int count = 0;
        int ordering = 0;
        XRectangle* rectangles =
            XShapeGetRectangles(reader_, run_->host->overlay().x_window(), ShapeInput, &count, &ordering);
        std::vector<XRectangle> shape(rectangles, rectangles + count);
        if (rectangles != nullptr)
            XFree(rectangles);
        return shape;
    };
    std::vector<XRectangle> const over_panel = input();
    ASSERT_EQ(over_panel.size(), 1u);
    EXPECT_NEAR(over_panel[0].x, area.min.x, 1.0);
    EXPECT_NEAR(over_panel[0].y, area.min.y, 1.0);
    EXPECT_NEAR(over_panel[0].width, area.width(), 2.0);
    EXPECT_NEAR(over_panel[0].height, area.height(), 2.0);

    published_.publish({phase::Thinking{"scan"}, SpeechState::Silent});
    last_ = run_->frame(2.3);
    std::vector<XRectangle> const thinking = input();
    ASSERT_EQ(thinking.size(), 1u);
    EXPECT_EQ(thinking[0].width, 1920);
    EXPECT_EQ(thinking[0].height, 1080);

    published_.publish({phase::Idle{}, SpeechState::Silent});
    for (double time : {2.4, 2.7, 3.0})
        last_ = run_->frame(time);
    EXPECT_EQ(last_.panel, ui::PanelPresence::Hidden);
    EXPECT_TRUE(input().empty());
}

// While the helper thinks a click on the screen cancels, but not one on the
// panel drawn over the overlay: that click is the panel's.
TEST_F(OverlayPixels, AClickOnThePanelWhileThinkingIsNotAClickOnTheScreen) {
    show({phase::Thinking{"scan a document"}, SpeechState::Silent}, {0.5, 1.0, 2.2});
    ui::Rect const panel = last_.staging.panel;
    double time = 2.2;
    auto const commands_after_click = [&](int x, int y) {
        // Held a tenth of a second, as a person's click is.
        server_->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                     " mousedown 1 sleep 0.1 mouseup 1");
        std::vector<session::Command> received;
        // The press and the release each take a frame.
        support::test_fixtures::eventually(
            [&] {
                last_ = run_->frame(time += 0.05);
                while (auto command = run_->commands.try_receive())
                    received.push_back(*command);
                return !run_->host->wants_frame() && time > 2.5;
            },
            std::chrono::seconds(10));
        time += 0.5;
        return std::ranges::count(received, session::Command(session::command::Cancel{}));
    };
    // Inside the panel, above its buttons: its quoted request.
    EXPECT_EQ(commands_after_click(static_cast<int>(panel.min.x + 60), static_cast<int>(panel.min.y + 40)), 0);
    EXPECT_EQ(commands_after_click(100, 100), 1);
}

// Without a compositing manager the transparent overlay would turn the
// screen black: it hides, says why once, and shows with a compositor,
// whether the one that ran has stopped or none ran when the helper started
// (a session starts its programs in no fixed order).
TEST_F(OverlayPixels, TheOverlayWaitsHiddenWhileNoCompositingManagerRuns) {
    struct Case {
        char const* name;
        bool compositor_at_start;
    };
    Case const cases[] = {
        {"the compositing manager stops while the helper shows a step", true},
        {"the helper starts before the compositing manager", false},
    };
    ASSERT_EQ(server_->run("xlogo -bg '#808080' -fg '#808080' -geometry 1920x1080+0+0 >/dev/null 2>&1 &"), 0);
    auto const screen = [&] {
        Pixel pixel = this->pixel(DefaultRootWindow(reader_), 100, 100);
        pixel.a = 255;
        return pixel;
    };
    // Frames as the main loop runs them: when the host wants one, and when
    // the last one asked to be drawn again.
    double time = 0.0;
    RedrawDelay redraw = no_redraw;
    auto const frames_until = [&](std::function<bool()> const& done) {
        return support::test_fixtures::eventually(
            [&] {
                run_->x11->handle_events();
                if (run_->host->wants_frame() || redraw != no_redraw)
                    redraw = run_->host->frame(time += 0.05);
                return done();
            },
            std::chrono::seconds(20));
    };
    // Dimmed: grey 128 under (6, 7, 10, 153).
    ui::Colour const dimmed_grey{57, 58, 61, 255};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        run_.reset();
        ASSERT_TRUE(server_->start_compositor());
        testing::internal::CaptureStderr();
        if (c.compositor_at_start) {
            show({scan_button_step(), SpeechState::Silent}, {0.5, 1.0, 2.2});
            time = 2.2;
            ASSERT_TRUE(frames_until([&] { return near(screen(), dimmed_grey, 2); })) << screen();
            server_->stop_compositor();
        } else {
            server_->stop_compositor();
            show({scan_button_step(), SpeechState::Silent}, {0.5});
            time = 0.5;
        }
        redraw = no_redraw;
        EXPECT_TRUE(frames_until([&] { return !run_->host->overlay().visible(); }));
        EXPECT_TRUE(frames_until([&] { return near(screen(), ui::Colour{128, 128, 128, 255}, 0); })) << screen();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "mirtel: the helper is hidden: no compositing manager runs on this display; it shows again when one "
                  "starts\n");

        ASSERT_TRUE(server_->start_compositor());
        EXPECT_TRUE(frames_until([&] { return run_->host->overlay().visible() && near(screen(), dimmed_grey, 2); }))
            << screen();
    }
}

// picom with what its sample configuration sets about shadows, fading,
// menus and inactive windows (at 80 %), and, as picom's own default has it
// where the sample does not, override-redirect windows not counted as
// focused. Xvfb offers no vertical sync.
constexpr std::string_view picom_settings = R"(backend = "xrender";
vsync = false;
shadow = true;
shadow-radius = 7;
shadow-offset-x = -7;
shadow-offset-y = -7;
shadow-exclude = [
  "name = 'Notification'",
  "class_g = 'Conky'",
  "class_g ?= 'Notify-osd'",
  "class_g = 'Cairo-clock'",
  "_GTK_FRAME_EXTENTS@:c"
];
fading = true;
fade-in-step = 0.03;
fade-out-step = 0.03;
inactive-opacity = 0.8;
frame-opacity = 0.7;
inactive-opacity-override = false;
mark-wmwin-focused = true;
mark-ovredir-focused = false;
detect-rounded-corners = true;
detect-client-opacity = true;
wintypes:
{
  tooltip = { fade = true; shadow = true; opacity = 0.75; focus = true; full-shadow = false; };
  dock = { shadow = false; clip-shadow-above = true; }
  dnd = { shadow = false; }
  popup_menu = { opacity = 0.8; }
  dropdown_menu = { opacity = 0.8; }
};
)";

// Under a desktop's compositing manager the helper looks as it is drawn:
// every opaque pixel of its panel reaches the screen unchanged (not at an
// inactive window's 80 %, the application below showing through), and no
// shadow of the compositor's darkens the monitor beside the overlay.
TEST_F(OverlayPixels, ThePanelShowsAsDrawnUnderADesktopsCompositingManager) {
    support::test_fixtures::TemporaryDirectory const directory("mirtel-picom");
    std::filesystem::path const settings = directory.path() / "picom.conf";
    support::test_fixtures::write_file(settings, picom_settings);
    struct Case {
        char const* name;
        std::vector<std::string> compositor;
    };
    Case const cases[] = {
        {"xcompmgr", {"xcompmgr"}},
        {"picom with its sample settings", {"picom", "--backend", "xrender", "--config", settings.string()}},
    };
    constexpr int monitor_width = 1600;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        start_server({.compositor = c.compositor});
        // The primary monitor leaves the screen's right part to a monitor beside it.
        ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(0, 0, monitor_width, 1080));
        ASSERT_EQ(server_->run("xlogo -bg '#808080' -fg '#808080' -geometry 1920x1080+0+0 >/dev/null 2>&1 &"), 0);
        ASSERT_TRUE(support::test_fixtures::eventually(
            [] { return x11::test_fixtures::visible_window("^xlogo$").has_value(); }, std::chrono::seconds(20)));
        show({scan_button_step(), SpeechState::Silent}, {0.5, 1.0, 2.2});
        ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
        ui::Rect const panel = last_.staging.panel_area();
        unsigned long const overlay = run_->host->overlay().x_window();
        std::vector<unsigned long> const drawn = pixels(overlay, panel);
        std::size_t opaque = 0;
        std::size_t shown_as_drawn = 0;
        auto const panel_as_drawn = [&] {
            std::vector<unsigned long> const shown = pixels(DefaultRootWindow(reader_), panel);
            opaque = 0;
            shown_as_drawn = 0;
            for (std::size_t i = 0; i < drawn.size() && i < shown.size(); ++i) {
                if ((drawn[i] >> 24) != 0xFF)
                    continue;
                ++opaque;
                shown_as_drawn += (drawn[i] & 0xFFFFFF) == (shown[i] & 0xFFFFFF) ? 1 : 0;
            }
            return opaque > drawn.size() / 2 && shown_as_drawn == opaque;
        };
        // The compositor may fade the window in: wait for the pixels to settle.
        EXPECT_TRUE(support::test_fixtures::eventually(panel_as_drawn, std::chrono::seconds(20)))
            << shown_as_drawn << " of " << opaque << " opaque pixels as drawn";
        // The strip beside the monitor is the background's colour, as farther off.
        auto const beside = [&] {
            std::vector<unsigned long> const strip =
                pixels(DefaultRootWindow(reader_), {{monitor_width, 500}, {monitor_width + 16, 501}});
            unsigned long const far_off = pixels(DefaultRootWindow(reader_), {{1800, 500}, {1801, 501}}).at(0);
            return std::ranges::all_of(strip, [&](unsigned long value) { return value == far_off; });
        };
        EXPECT_TRUE(beside());
        server_->run("import -window root " + testing::TempDir() + "mirtel_click_step_under_" + c.compositor.front() +
                     ".png");
    }
}

// A manual step of 100 KB: the panel stays within the screen, its text cut
// short, and Next is there to press, on a large screen and a small one.
TEST_F(OverlayPixels, AVeryLongManualStepKeepsItsPanelAndNextButtonOnTheScreen) {
    std::string text;
    while (text.size() < 100'000)
        text += "Put the letter on the glass. ";
    phase::ManualStep step;
    step.step.instruction = text;
    step.step.detail = text;
    step.step_number = 4;
    for (auto const& [width, height] : {std::pair{1920, 1080}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        if (width != 1920) {
            auto const set = x11::test_fixtures::set_primary_monitor(0, 0, static_cast<unsigned>(width),
                                                                     static_cast<unsigned>(height));
            ASSERT_TRUE(set) << set.error();
        }
        show({step, SpeechState::Speaking}, {0.5, 1.0, 2.2, 3.4, 4.6});
        ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
        ui::Rect const area = last_.staging.panel_area();
        EXPECT_GE(area.min.y, 0.0f);
        EXPECT_LE(area.max.y, static_cast<float>(height));
        EXPECT_LE(area.max.x, static_cast<float>(width));
        // The Next button spans the panel above its bottom padding: amber.
        ui::Rect const panel = last_.staging.panel;
        Pixel const next = overlay_pixel(ui::centre(panel).x, panel.max.y - 3 - 20 - 10);
        EXPECT_TRUE(near(next, ui::colours::amber, 2)) << next;
        server_->run("import -window root " + testing::TempDir() + "mirtel_long_manual_step_" + std::to_string(width) +
                     ".png");
    }
}

// A tall target on a small screen with a long step: the panel fits nowhere
// beside the target and covers part of it, but not the mascot, whose cream
// body shows beside the target.
TEST_F(OverlayPixels, ATallTargetOnASmallScreenLeavesTheMascotInSight) {
    auto const set = x11::test_fixtures::set_primary_monitor(0, 0, 1024, 768);
    ASSERT_TRUE(set) << set.error();
    phase::ClickStep step;
    step.step.instruction = "Click the folder where the scanned letter should be saved, then wait until it opens";
    step.step.detail = "It is the third folder in the list on the left side of the window, below Documents and above "
                       "Pictures, next to the small blue star. If you cannot see it, scroll the list down a little "
                       "with the wheel of the mouse until it shows, then click its name once and wait for the "
                       "window to show what is inside it.";
    step.step.target = {300, 60, 400, 640};
    step.step_number = 3;
    show({step, SpeechState::Speaking}, {0.5, 1.0, 2.2, 3.4, 4.6});
    ASSERT_EQ(last_.panel, ui::PanelPresence::Shown);
    ui::Rect const mascot = last_.staging.mascot.bounds();
    ASSERT_GE(mascot.min.y, 0.0f);
    ASSERT_LE(mascot.max.y, 768.0f);
    XSync(reader_, False);
    XImage* image = XGetImage(reader_, run_->host->overlay().x_window(), static_cast<int>(mascot.min.x),
                              static_cast<int>(mascot.min.y), static_cast<unsigned>(mascot.width()),
                              static_cast<unsigned>(mascot.height()), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int cream = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long const value = XGetPixel(image, x, y);
            int const r = static_cast<int>(value >> 16 & 0xFF);
            int const g = static_cast<int>(value >> 8 & 0xFF);
            int const b = static_cast<int>(value & 0xFF);
            cream += r > 190 && g > 185 && b > 170 && r - b > 8 && r - b < 40 ? 1 : 0;
        }
    XDestroyImage(image);
    EXPECT_GT(cream, 4000) << "the mascot's body is seen";
    server_->run("import -window root " + testing::TempDir() + "mirtel_tall_target_small_screen.png");
}

// Once the helper has faded out its full-screen window lets its buffers go,
// shrinking to a pixel, and grows back in the first frame that shows it.
TEST_F(OverlayPixels, TheOverlayShrinksToAPixelWhileTheHelperIsAway) {
    show({scan_button_step(), SpeechState::Silent}, {0.5, 1.0, 2.2});
    auto const size = [&] {
        XSync(run_->x11->display(), False);
        XSync(reader_, False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(reader_, run_->host->overlay().x_window(), &attributes);
        return std::pair{attributes.width, attributes.height};
    };
    EXPECT_EQ(size(), (std::pair{1920, 1080}));
    published_.publish({phase::Idle{}, SpeechState::Silent});
    double time = 2.2;
    for (int frame = 0; frame < 60 && !run_->host->parked(); ++frame)
        last_ = run_->frame(time += 0.05);
    ASSERT_TRUE(run_->host->parked());
    EXPECT_EQ(size(), (std::pair{1, 1}));

    // Frames asked for while away draw nothing.
    last_ = run_->frame(time += 0.05);
    EXPECT_TRUE(run_->host->parked());

    published_.publish({scan_button_step(), SpeechState::Silent});
    last_ = run_->frame(time += 0.05);
    EXPECT_FALSE(run_->host->parked());
    EXPECT_EQ(size(), (std::pair{1920, 1080}));
    for (double later : {0.3, 1.5})
        last_ = run_->frame(time + later);
    ui::Colour const dimmed{6, 7, 10, 153};
    EXPECT_TRUE(near(overlay_pixel(100, 100), dimmed)) << overlay_pixel(100, 100);
}

} // namespace
} // namespace mirtel::ui_host
