#include "mirtel/ui/mascot_images.h"
#include "private_x_server.h"
#include "scene_runner.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace mirtel::ui {
namespace {

using session::SpeechState;
using x11::test_fixtures::PrivateXServer;
namespace phase = session::phase;

// Keeps Mesa's driver loaded until the process ends, so that LeakSanitizer
// can still name it when it reports the memory the driver sets up once per
// process (tests/mesa.lsan-suppressions).
void keep_gl_driver_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            std::string_view const name = info->dlpi_name;
            if (name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (std::string const& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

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

bool near(Pixel const& p, Colour expected, int tolerance = 1) {
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance && std::abs(p.a - expected.a) <= tolerance;
}

TEST(MascotImages, AreDrawnFacingRightWithTheEyeWhereTheGlowGoes) {
    auto const body = decode_png(mascot_body_png());
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->width, 548);
    EXPECT_EQ(body->height, 508);
    auto const at = [&](RgbaImage const& image, int x, int y) {
        std::size_t const i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
        return Pixel{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
    };
    EXPECT_EQ(at(*body, 0, 0).a, 0);
    // The eye, 23.9 points from the right edge and 67.3 from the top, is amber.
    Pixel const eye_ring = at(*body, 452 - 22, 270);
    EXPECT_TRUE(near(eye_ring, colours::amber, 8)) << eye_ring;
    // The body reaches the right edge where the arm leaves it.
    EXPECT_EQ(at(*body, 546, 307).a, 255);

    auto const shadow = decode_png(mascot_shadow_png());
    ASSERT_TRUE(shadow) << shadow.error();
    EXPECT_EQ(shadow->width, 676);
    EXPECT_EQ(shadow->height, 636);
    Pixel const middle = at(*shadow, 338, 318);
    EXPECT_GT(middle.a, 60);
    EXPECT_EQ(middle.r + middle.g + middle.b, 0);
    EXPECT_EQ(at(*shadow, 2, 2).a, 0);
}

// The real overlay on a private X server: the scene painted into the two
// helper windows at fixed frame times, read back from the windows' own
// pixels (premultiplied, as the compositing manager takes them).
class OverlayPixels : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start();
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        reader_ = XOpenDisplay(server_->display_name().c_str());
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        keep_gl_driver_loaded();
        runner_.reset();
        if (reader_ != nullptr)
            XCloseDisplay(reader_);
    }

    void show(session::State state, std::initializer_list<double> times) {
        published_.publish(std::move(state));
        auto runner = tools::SceneRunner::start(published_, configuration::Language::English);
        ASSERT_TRUE(runner) << runner.error();
        runner_ = std::move(*runner);
        for (double time : times)
            last_ = runner_->run_frame(time);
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
    Pixel overlay_pixel(int x, int y) { return pixel(runner_->overlay().x_window(), x, y); }
    // A pixel of the panel window, in screen points.
    Pixel panel_pixel(float x, float y) {
        Rect const area = last_.staging.panel_area();
        return pixel(runner_->panel().x_window(), static_cast<int>(x - area.min.x), static_cast<int>(y - area.min.y));
    }

    std::unique_ptr<PrivateXServer> server_;
    ::Display* reader_ = nullptr;
    session::PublishedState published_{session::State{phase::Idle{}, SpeechState::Silent}};
    std::unique_ptr<tools::SceneRunner> runner_;
    OverlayFrame last_;
};

TEST_F(OverlayPixels, AClickStepDimsAroundTheTargetAndFramesItInAmber) {
    phase::ClickStep step;
    step.step.instruction = "Click the Scan button";
    step.step.detail = "It is at the top of the window.";
    step.step.target = {700, 400, 100, 40};
    step.step_number = 2;
    show({step, SpeechState::Silent}, {1.0, 1.3, 2.6, 3.7});
    ASSERT_EQ(last_.panel, PanelPresence::Shown);
    ASSERT_EQ(last_.visibility, 1.0f);

    Colour const dimmed{6, 7, 10, 153};
    EXPECT_TRUE(near(overlay_pixel(100, 100), dimmed)) << overlay_pixel(100, 100);
    EXPECT_TRUE(near(overlay_pixel(750, 900), dimmed)) << overlay_pixel(750, 900);
    // The hole over the target, and the round inner corner of the hole.
    EXPECT_TRUE(near(overlay_pixel(750, 420), colours::transparent, 0)) << overlay_pixel(750, 420);
    EXPECT_TRUE(near(overlay_pixel(689, 389), dimmed)) << overlay_pixel(689, 389);
    // The frame: 5 wide inside the target grown by 12.
    EXPECT_TRUE(near(overlay_pixel(750, 390), colours::amber)) << overlay_pixel(750, 390);
    EXPECT_TRUE(near(overlay_pixel(750, 449), colours::amber)) << overlay_pixel(750, 449);
    EXPECT_TRUE(near(overlay_pixel(750, 386), dimmed)) << overlay_pixel(750, 386);

    // The panel's inside, below its text, is the panel colour.
    Rect const panel = last_.staging.panel;
    Pixel const inside = panel_pixel(panel.min.x + 40, panel.max.y - 10);
    EXPECT_TRUE(near(inside, colours::panel)) << inside;
    Pixel const border = panel_pixel(centre(panel).x, panel.max.y - 1.5f);
    EXPECT_TRUE(near(border, colours::amber, 2)) << border;
    server_->run("import -window root " + testing::TempDir() + "mirtel_overlay_click_step.png");
}

TEST_F(OverlayPixels, ThinkingVeilsTheScreenAndTheEyeGlows) {
    // At 4.1 s the glow's cycle starts again: its ring is still invisible.
    show({phase::Thinking{"scan a document"}, SpeechState::Silent}, {0.1, 0.5, 1.2, 2.5, 4.1});
    ASSERT_EQ(last_.panel, PanelPresence::Shown);
    EXPECT_TRUE(last_.clickable);
    Colour const veil{5, 5, 7, 115};
    EXPECT_TRUE(near(overlay_pixel(100, 100), veil)) << overlay_pixel(100, 100);
    EXPECT_TRUE(near(overlay_pixel(1000, 150), veil)) << overlay_pixel(1000, 150);
    // Half way through its cycle the glow's bright ring is 0.54 of the way
    // from the eye to the farthest corner of the screen: amber over the veil.
    last_ = runner_->run_frame(5.1);
    Vec2 const eye = last_.staging.mascot.eye();
    // The helper rests at the bottom right: the top-left corner is farthest.
    Vec2 const on_ring = eye * (1 - 0.515f * 1.05f);
    Pixel const ring = overlay_pixel(static_cast<int>(on_ring.x), static_cast<int>(on_ring.y));
    EXPECT_GT(ring.r, 50) << ring;
    EXPECT_GT(ring.r, ring.b + 30) << ring;
    Rect const panel = last_.staging.panel;
    Pixel const inside = panel_pixel(panel.min.x + 40, panel.max.y - 10);
    EXPECT_TRUE(near(inside, colours::panel)) << inside;
    server_->run("import -window root " + testing::TempDir() + "mirtel_overlay_thinking.png");
}

} // namespace
} // namespace mirtel::ui
