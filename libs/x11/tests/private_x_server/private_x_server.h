#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/helper_tray.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace mirtel::x11::test_fixtures {

struct XServerOptions {
    int width = 1920;
    int height = 1080;
    int depth = 24;
    // Starts a compositing manager too, so that transparent windows are
    // composited.
    bool compositing = true;
    // Its command line; it finds the display in DISPLAY.
    std::vector<std::string> compositor{"xcompmgr"};
    // Offers MIT-SHM, as a local server does; without it clients read
    // images the way they read them from a remote server.
    bool shared_memory = true;
};

// An Xvfb of the test's own on a free display number, listening on no TCP
// port, with a compositing manager (xcompmgr unless told otherwise) when
// asked. While it lives DISPLAY names it, so this process and the programs
// it starts (xdotool, import) reach it.
class PrivateXServer {
public:
    // The reason when Xvfb (or the compositing manager) cannot be started.
    static support::Result<std::unique_ptr<PrivateXServer>> start(XServerOptions options = {});

    // Ends the compositing manager and Xvfb (and waits for them) and gives
    // DISPLAY back.
    ~PrivateXServer();
    PrivateXServer(PrivateXServer const&) = delete;
    PrivateXServer& operator=(PrivateXServer const&) = delete;

    // ":N".
    std::string const& display_name() const { return display_name_; }

    // Runs a shell command line with DISPLAY set and gives its exit status
    // (for xdotool and import in tests; the command line is the test's own).
    int run(std::string const& command_line) const;

    // Ends the X server itself with `signal` (SIGKILL as a crash, SIGTERM as
    // a logout does) and collects it; its clients see the display go.
    void stop_server(int signal);

    // Ends the compositing manager (transparent windows then show black).
    void stop_compositor();
    // Starts it again and waits until it owns its selection.
    support::Result<void> start_compositor();

private:
    PrivateXServer(std::string display_name, pid_t server, std::vector<std::string> compositor_command,
                   pid_t compositor);

    std::string display_name_;
    pid_t server_;
    std::vector<std::string> compositor_command_;
    pid_t compositor_;
    std::optional<std::string> previous_display_;
};

// Where a mapped window whose name matches `name_pattern` (a regular
// expression, as xdotool takes it) is on the screen of DISPLAY; the last one
// found when several match, none when none does.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<WindowGeometry> visible_window(std::string const& name_pattern);

// Where the window named by `name_pattern` takes the pointer, on the screen:
// the bounding box of its input shape. None when no such window is mapped,
// or when it lets every click through. The helper's overlay takes the
// pointer over its speech panel alone (everywhere while it thinks), so this
// is where a user finds the panel.
std::optional<WindowGeometry> input_area(std::string const& name_pattern);

// Makes a monitor of XRandR's the primary one on DISPLAY's screen, anywhere
// on the desktop: also left of or above the screen's origin, which xrandr's
// --setmonitor does not take. A later call moves the same monitor.
support::Result<void> set_primary_monitor(int x, int y, unsigned width, unsigned height);

// The place of such a window once it has stopped moving: the same in two
// looks 300 ms apart (the helper's windows glide for less); none when none
// is visible, or it has not come to rest within a minute.
std::optional<WindowGeometry> resting_window(std::string const& name_pattern);
// The same for the window's input area: where the helper's panel rests.
std::optional<WindowGeometry> resting_input_area(std::string const& name_pattern);

// How many mapped windows' names match `name_pattern`.
int visible_window_count(std::string const& name_pattern);

// Waits until the compositing manager on DISPLAY has put `window`, as it is
// now, on the screen, so that a screenshot of the screen shows it: for a
// frame just drawn. False when it has not within a minute. Only for a
// compositing manager that paints on the root window (xcompmgr).
bool wait_until_composited(unsigned long window);

// The X server's time now, on `display`'s server: the time of the event it
// sends for a change made now (of a window made for it and gone after).
ServerTime server_time(XDisplay* display);

} // namespace mirtel::x11::test_fixtures
