// The screenshot, the pointer and the overlay count in one pixel space, the
// primary monitor's part on the screen, wherever the monitor lies.

#include <gtest/gtest.h>

#include "mirtel/primary_display/primary_display.h"
#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"
#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <chrono>
#include <string>

namespace mirtel::app {
namespace {

// Where the screenshot shows red, as the guidance service would point at it.
std::optional<session::ScreenRect> red_in(session::Screenshot const& screenshot) {
    std::optional<session::ScreenRect> found;
    auto const& bytes = *screenshot.pixels;
    bool const rgba = screenshot.order == session::PixelOrder::Rgba;
    for (std::uint32_t y = 0; y < screenshot.height; ++y)
        for (std::uint32_t x = 0; x < screenshot.width; ++x) {
            std::size_t const at = (std::size_t{y} * screenshot.width + x) * 4;
            std::uint8_t const red = bytes[at + (rgba ? 0 : 2)];
            std::uint8_t const blue = bytes[at + (rgba ? 2 : 0)];
            if (red != 0xff || bytes[at + 1] != 0 || blue != 0)
                continue;
            if (!found)
                found = session::ScreenRect{static_cast<double>(x), static_cast<double>(y), 1, 1};
            found->width = std::max(found->width, x + 1 - found->x);
            found->height = std::max(found->height, y + 1 - found->y);
        }
    return found;
}

// The monitor is set after the capturer and the pointer have read the
// screen once, as when a monitor is plugged in while the helper runs.
TEST(PixelSpace, AClickOnATargetSeenInTheScreenshotIsInsideItForAnyMonitorOrigin) {
    struct Case {
        char const* name;
        int x, y;
    };
    for (Case const c : {Case{"at the screen's origin", 0, 0}, Case{"right of and below it", 300, 200},
                         Case{"left of and above it", -960, -540}}) {
        SCOPED_TRACE(c.name);
        auto server = x11::test_fixtures::PrivateXServer::start({.compositing = false});
        ASSERT_TRUE(server) << server.error();
        x11_screen_capturer::X11ScreenCapturer capturer;
        x11_pointer_observer::X11PointerObserver pointer;
        ASSERT_TRUE(capturer.capture());
        ASSERT_TRUE(pointer.pointer());
        ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(c.x, c.y, 1920, 1080));
        // A red button at (400, 300) of the screen.
        pid_t const button = support::test_fixtures::start_process(
                                 {"xlogo", "-bg", "#ff0000", "-fg", "#ff0000", "-geometry", "60x30+400+300"},
                                 support::test_fixtures::environment_with({}))
                                 .value_or(-1);
        support::Result<primary_display::PrimaryDisplay> const display = primary_display::PrimaryDisplay::detect();
        ASSERT_TRUE(display) << display.error();
        std::optional<session::ScreenRect> target;
        std::optional<session::Screenshot> screenshot;
        ASSERT_TRUE(support::test_fixtures::eventually(
            [&] {
                auto captured = capturer.capture();
                if (captured)
                    screenshot = std::move(*captured);
                return captured && (target = red_in(*screenshot)).has_value() && target->width >= 50;
            },
            std::chrono::seconds(20)));
        EXPECT_EQ(screenshot->width, display->width);
        EXPECT_EQ(screenshot->height, display->height);

        (*server)->run("xdotool mousemove 430 315");
        // The pointer hears of the new monitor from the server's events.
        std::optional<session::PointerSample> sample;
        EXPECT_TRUE(support::test_fixtures::eventually(
            [&] {
                auto const read = pointer.pointer();
                if (read)
                    sample = *read;
                return read && target->contains(read->x, read->y);
            },
            std::chrono::seconds(20)))
            << "target at " << target->x << "," << target->y << "; pointer at "
            << (sample ? std::to_string(sample->x) + "," + std::to_string(sample->y) : "none");
        support::test_fixtures::end_process(button);
    }
}

} // namespace
} // namespace mirtel::app
