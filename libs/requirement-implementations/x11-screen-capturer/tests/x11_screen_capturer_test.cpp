#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "private_x_server.h"
#include "subprocess.h"

#include "mirtel/support/unique_fd.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace mirtel::x11_screen_capturer {
namespace {

using namespace std::chrono_literals;
using x11::test_fixtures::PrivateXServer;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb white{0xff, 0xff, 0xff};
constexpr Rgb red{0xff, 0x00, 0x00};
constexpr Rgb green{0x00, 0xff, 0x00};
constexpr Rgb blue{0x00, 0x00, 0xff};

// Flat windows of known colours, drawn by the server itself (each window's
// background), on a connection of the test's own.
class Painter {
public:
    Painter() : display_(XOpenDisplay(nullptr)) {}
    ~Painter() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    Painter(Painter const&) = delete;
    Painter& operator=(Painter const&) = delete;

    bool connected() const { return display_ != nullptr; }

    Window fill(int x, int y, unsigned int width, unsigned int height, Rgb colour) {
        XColor exact{};
        exact.red = static_cast<unsigned short>(colour[0] * 257);
        exact.green = static_cast<unsigned short>(colour[1] * 257);
        exact.blue = static_cast<unsigned short>(colour[2] * 257);
        XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &exact);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = exact.pixel;
        Window const window =
            XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window);
        XSync(display_, False);
        return window;
    }

    void move(Window window, int x, int y) {
        XMoveWindow(display_, window, x, y);
        XSync(display_, False);
    }

private:
    ::Display* display_;
};

// A pixel's colour as the screenshot's order says its bytes lie.
Rgb rgb_at(session::Screenshot const& screenshot, std::uint32_t x, std::uint32_t y) {
    std::uint8_t const* pixel = screenshot.pixels->data() + (std::size_t{y} * screenshot.width + x) * 4;
    if (screenshot.order == session::PixelOrder::Bgrx)
        return {pixel[2], pixel[1], pixel[0]};
    return {pixel[0], pixel[1], pixel[2]};
}

// The server's own layout is opaque by its order; RGBA has every alpha at 255.
bool every_alpha_is_opaque(session::Screenshot const& screenshot) {
    if (screenshot.order == session::PixelOrder::Bgrx)
        return true;
    for (std::size_t i = 3; i < screenshot.pixels->size(); i += 4)
        if ((*screenshot.pixels)[i] != 0xff)
            return false;
    return true;
}

void expect_shape(session::Screenshot const& screenshot, std::uint32_t width, std::uint32_t height) {
    EXPECT_EQ(screenshot.width, width);
    EXPECT_EQ(screenshot.height, height);
    EXPECT_EQ(screenshot.scale_factor, 1.0);
    ASSERT_EQ(screenshot.pixels->size(), std::size_t{width} * height * 4);
    EXPECT_TRUE(every_alpha_is_opaque(screenshot));
}

// Depth 24 comes in the server's own layout, as the server wrote it, with
// shared memory or without; depth 16 is converted to RGBA.
TEST(X11ScreenCapturer, ReadsTheScreenInPlaceAtEachDepth) {
    struct Screen {
        int width;
        int height;
        int depth;
        bool shared_memory;
        session::PixelOrder order;
    };
    for (Screen const screen :
         {Screen{1920, 1080, 24, true, session::PixelOrder::Bgrx},
          Screen{640, 480, 16, true, session::PixelOrder::Rgba}, Screen{800, 600, 24, false, session::PixelOrder::Bgrx},
          Screen{400, 300, 16, false, session::PixelOrder::Rgba}}) {
        SCOPED_TRACE(std::to_string(screen.depth) + (screen.shared_memory ? " bits, shared memory" : " bits"));
        auto server = PrivateXServer::start({.width = screen.width,
                                             .height = screen.height,
                                             .depth = screen.depth,
                                             .compositing = false,
                                             .shared_memory = screen.shared_memory});
        ASSERT_TRUE(server) << server.error();
        Painter painter;
        ASSERT_TRUE(painter.connected());
        painter.fill(0, 0, screen.width, screen.height, white);
        Window const square = painter.fill(10, 20, 30, 40, red);
        painter.fill(screen.width - 50, screen.height - 10, 50, 10, blue);

        X11ScreenCapturer capturer;
        EXPECT_TRUE(capturer.shows_helper());
        auto const first = capturer.capture();
        ASSERT_TRUE(first) << first.error().message;
        auto const width = static_cast<std::uint32_t>(screen.width);
        auto const height = static_cast<std::uint32_t>(screen.height);
        expect_shape(*first, width, height);
        EXPECT_EQ(first->order, screen.order);
        EXPECT_EQ(rgb_at(*first, 10, 20), red);
        EXPECT_EQ(rgb_at(*first, 39, 59), red);
        EXPECT_EQ(rgb_at(*first, 9, 20), white);
        EXPECT_EQ(rgb_at(*first, 40, 20), white);
        EXPECT_EQ(rgb_at(*first, 10, 60), white);
        EXPECT_EQ(rgb_at(*first, width - 50, height - 10), blue);
        EXPECT_EQ(rgb_at(*first, width - 1, height - 1), blue);
        EXPECT_EQ(rgb_at(*first, width - 51, height - 1), white);

        // A second capture reads the screen anew.
        painter.move(square, 100, 200);
        auto const second = capturer.capture();
        ASSERT_TRUE(second) << second.error().message;
        EXPECT_EQ(rgb_at(*second, 10, 20), white);
        EXPECT_EQ(rgb_at(*second, 100, 200), red);
        EXPECT_EQ(rgb_at(*first, 10, 20), red) << "an earlier screenshot keeps its pixels";
    }
}

// A screenshot holds the memory the server wrote it into: later captures
// use other memory while it lives, and it stays readable after the
// capturer, its connection and the server have gone.
TEST(X11ScreenCapturer, ScreenshotsKeepTheirPixelsWhileTheyLive) {
    std::optional<session::Screenshot> kept;
    {
        auto server = PrivateXServer::start({.width = 320, .height = 200, .compositing = false});
        ASSERT_TRUE(server) << server.error();
        Painter painter;
        ASSERT_TRUE(painter.connected());
        painter.fill(0, 0, 320, 200, green);
        X11ScreenCapturer capturer;
        for (int i = 0; i < 3; ++i) {
            auto const dropped = capturer.capture();
            ASSERT_TRUE(dropped) << dropped.error().message;
        }
        auto first = capturer.capture();
        ASSERT_TRUE(first) << first.error().message;
        kept = std::move(*first);
        painter.fill(0, 0, 320, 200, blue);
        for (int i = 0; i < 3; ++i) {
            auto const later = capturer.capture();
            ASSERT_TRUE(later) << later.error().message;
            EXPECT_EQ(rgb_at(*later, 160, 100), blue);
            EXPECT_NE(later->pixels->data(), kept->pixels->data());
        }
    }
    expect_shape(*kept, 320, 200);
    for (std::uint32_t y = 0; y < 200; y += 7)
        for (std::uint32_t x = 0; x < 320; x += 5)
            ASSERT_EQ(rgb_at(*kept, x, y), green) << x << ", " << y;
}

// The System V shared memory segments this process has attached.
int attached_segments() {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.find(" /SYSV") != std::string::npos ? 1 : 0;
    return count;
}

// At rest the capturer keeps no memory shared with the server; a screenshot
// that lives on keeps its own until it goes, and captures go on as before.
TEST(X11ScreenCapturer, LetsItsSharedMemoryGoAtRestAndCapturesAgainAfter) {
    auto server = PrivateXServer::start({.width = 320, .height = 200, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    Painter painter;
    ASSERT_TRUE(painter.connected());
    painter.fill(0, 0, 320, 200, green);
    X11ScreenCapturer capturer;
    std::function<void()> const release = capturer.releaser();
    release(); // before any capture: nothing to let go
    ASSERT_EQ(attached_segments(), 0);

    // Held as a screenshot is, until the caller drops it.
    auto const held = [&]() -> std::optional<session::Screenshot> {
        auto captured = capturer.capture();
        if (!captured)
            return std::nullopt;
        return std::move(*captured);
    };
    std::optional<session::Screenshot> first = held();
    ASSERT_TRUE(first);
    EXPECT_EQ(attached_segments(), 1);
    release();
    // After the release, which the worker saw first: a new connection, and
    // new memory beside the first screenshot's.
    std::optional<session::Screenshot> second = held();
    ASSERT_TRUE(second);
    EXPECT_EQ(attached_segments(), 2);
    EXPECT_EQ(rgb_at(*first, 160, 100), green);
    first.reset();
    EXPECT_EQ(attached_segments(), 1) << "a screenshot from before the release frees its memory";
    second.reset();
    EXPECT_EQ(attached_segments(), 1) << "kept for the next capture";

    release();
    EXPECT_TRUE(support::test_fixtures::eventually([] { return attached_segments() == 0; }, 30s));
    auto const third = capturer.capture();
    ASSERT_TRUE(third) << third.error().message;
    EXPECT_EQ(rgb_at(*third, 160, 100), green);
}

TEST(X11ScreenCapturer, CropsToAPrimaryMonitorAwayFromTheCorner) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    ASSERT_EQ((*server)->run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"), 0);
    Painter painter;
    ASSERT_TRUE(painter.connected());
    painter.fill(0, 0, 1920, 1080, white);
    painter.fill(1000, 300, 10, 10, red);
    painter.fill(1790, 890, 10, 10, green);
    painter.fill(990, 290, 10, 10, blue); // just outside

    X11ScreenCapturer capturer;
    auto const screenshot = capturer.capture();
    ASSERT_TRUE(screenshot) << screenshot.error().message;
    expect_shape(*screenshot, 800, 600);
    EXPECT_EQ(rgb_at(*screenshot, 0, 0), red);
    EXPECT_EQ(rgb_at(*screenshot, 9, 9), red);
    EXPECT_EQ(rgb_at(*screenshot, 10, 10), white);
    EXPECT_EQ(rgb_at(*screenshot, 789, 589), white);
    EXPECT_EQ(rgb_at(*screenshot, 790, 590), green);
    EXPECT_EQ(rgb_at(*screenshot, 799, 599), green);
}

TEST(X11ScreenCapturer, ReadsThePartOfAPrimaryMonitorLeftOfAndAboveTheOrigin) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    ASSERT_TRUE(x11::test_fixtures::set_primary_monitor(-960, -540, 1920, 1080));
    Painter painter;
    ASSERT_TRUE(painter.connected());
    painter.fill(0, 0, 1920, 1080, white);
    painter.fill(0, 0, 10, 10, red);
    painter.fill(950, 530, 10, 10, green);
    painter.fill(960, 540, 10, 10, blue); // beyond the monitor

    X11ScreenCapturer capturer;
    auto const screenshot = capturer.capture();
    ASSERT_TRUE(screenshot) << screenshot.error().message;
    expect_shape(*screenshot, 960, 540);
    EXPECT_EQ(rgb_at(*screenshot, 0, 0), red);
    EXPECT_EQ(rgb_at(*screenshot, 959, 539), green);
}

// The capturer reads the primary area once and keeps it until the server
// says it changed: each change must be in the very next capture, not one
// capture late, as when a laptop is docked between two steps.
TEST(X11ScreenCapturer, CapturesTheNewPrimaryAreaAtTheFirstCaptureAfterAChange) {
    auto server = PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    Painter painter;
    ASSERT_TRUE(painter.connected());
    painter.fill(0, 0, 1920, 1080, white);
    painter.fill(0, 0, 10, 10, red);
    painter.fill(1000, 300, 10, 10, green);
    painter.fill(1600, 800, 10, 10, blue);
    X11ScreenCapturer capturer;
    auto const first = capturer.capture();
    ASSERT_TRUE(first) << first.error().message;
    expect_shape(*first, 1920, 1080);

    struct Case {
        char const* name;
        std::function<bool()> change;
        std::uint32_t width, height;
        Rgb top_left;
    };
    auto const run = [&](std::string const& command_line) { return (*server)->run(command_line) == 0; };
    Case const cases[] = {
        {"xrandr sets a primary monitor away from the corner",
         [&] { return run("xrandr --setmonitor '*mirtel-side' 800/200x600/150+1000+300 none"); }, 800, 600, green},
        {"it goes", [&] { return run("xrandr --delmonitor mirtel-side"); }, 1920, 1080, red},
        {"a primary monitor left of and above the origin",
         [] { return x11::test_fixtures::set_primary_monitor(-960, -540, 1920, 1080).has_value(); }, 960, 540, red},
        {"it moves right of and below it",
         [] { return x11::test_fixtures::set_primary_monitor(1600, 800, 1920, 1080).has_value(); }, 320, 280, blue},
        {"it moves back to the side",
         [] { return x11::test_fixtures::set_primary_monitor(1000, 300, 800, 600).has_value(); }, 800, 600, green},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.change());
        auto const screenshot = capturer.capture();
        ASSERT_TRUE(screenshot) << screenshot.error().message;
        expect_shape(*screenshot, c.width, c.height);
        EXPECT_EQ(rgb_at(*screenshot, 0, 0), c.top_left);
        EXPECT_EQ(rgb_at(*screenshot, 10, 10), white);
    }
}

TEST(X11ScreenCapturer, WithoutADisplayNamesTheReason) {
    char const* saved = std::getenv("DISPLAY");
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    X11ScreenCapturer capturer;
    auto const screenshot = capturer.capture();
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(screenshot);
    EXPECT_EQ(screenshot.error().message, "screen capture: no X display is set (DISPLAY is empty)");
}

TEST(X11ScreenCapturer, AServerThatWentAwayIsAFailedCaptureNotAnEndedProcess) {
    X11ScreenCapturer capturer;
    {
        auto server = PrivateXServer::start({.width = 64, .height = 48, .compositing = false});
        ASSERT_TRUE(server) << server.error();
        auto const screenshot = capturer.capture();
        ASSERT_TRUE(screenshot) << screenshot.error().message;
        setenv("DISPLAY", (*server)->display_name().c_str(), 1); // kept after the server ends
    }
    auto const screenshot = capturer.capture();
    unsetenv("DISPLAY");
    ASSERT_FALSE(screenshot);
    EXPECT_EQ(screenshot.error().message, "screen capture: the connection to the X server was lost");
}

// Takes connections on an X display's socket and never answers them.
class SilentXServer {
public:
    SilentXServer() {
        for (int number = 900; number < 1000 && !listening_; ++number) {
            support::UniqueFd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            // Xlib tries the abstract socket first: nothing is left on disk.
            std::string const path = std::string("/tmp/.X11-unix/X").append(std::to_string(number));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(socket_fd.get(), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                listen(socket_fd.get(), 8) == 0) {
                listening_ = std::move(socket_fd);
                display_name_ = std::string(":").append(std::to_string(number));
            }
        }
    }

    bool listening() const { return listening_.get() >= 0; }
    std::string const& display_name() const { return display_name_; }

    // Whether a client has connected (and waits, unanswered, for ever).
    bool called() const {
        pollfd waiting{listening_.get(), POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    support::UniqueFd listening_;
    std::string display_name_;
};

TEST(X11ScreenCapturer, GivesUpOnAServerThatDoesNotAnswer) {
    // Open until the process has ended, so that the workers given up stay
    // blocked on it. Closed at the end of the test, it woke them into Xlib
    // while the process was ending, which crashed it once at exit.
    static SilentXServer const& silent = *new SilentXServer;
    ASSERT_TRUE(silent.listening());
    char const* saved = std::getenv("DISPLAY");
    std::string const previous = saved ? saved : "";
    setenv("DISPLAY", silent.display_name().c_str(), 1);
    X11ScreenCapturer capturer(100ms);
    auto const first = capturer.capture();
    auto const second = capturer.capture();
    // DISPLAY changes under no thread that may still read it: the capture's
    // worker has read it once it calls.
    EXPECT_TRUE(support::test_fixtures::eventually([&] { return silent.called(); }, 30s));
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message, "the X server gave no screenshot in time");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "the X server gave no screenshot in time");
}

} // namespace
} // namespace mirtel::x11_screen_capturer
