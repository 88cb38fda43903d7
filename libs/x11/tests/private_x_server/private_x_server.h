#pragma once

#include "mirtel/support/result.h"

#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace mirtel::x11::test_fixtures {

struct XServerOptions {
    int width = 1920;
    int height = 1080;
    int depth = 24;
    // Starts xcompmgr too, so that transparent windows are composited.
    bool compositing = true;
};

// An Xvfb of the test's own on a free display number, listening on no TCP
// port, with xcompmgr when asked. While it lives DISPLAY names it, so this
// process and the programs it starts (xdotool, import) reach it.
class PrivateXServer {
public:
    // The reason when Xvfb (or xcompmgr) cannot be started.
    static support::Result<std::unique_ptr<PrivateXServer>> start(XServerOptions options = {});

    // Ends xcompmgr and Xvfb (and waits for them) and gives DISPLAY back.
    ~PrivateXServer();
    PrivateXServer(PrivateXServer const&) = delete;
    PrivateXServer& operator=(PrivateXServer const&) = delete;

    // ":N".
    std::string const& display_name() const { return display_name_; }

    // Runs a shell command line with DISPLAY set and gives its exit status
    // (for xdotool and import in tests; the command line is the test's own).
    int run(std::string const& command_line) const;

private:
    PrivateXServer(std::string display_name, pid_t server, pid_t compositor);

    std::string display_name_;
    pid_t server_;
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

// The place of such a window once it has stopped moving: the same in two
// looks 300 ms apart (the helper's windows glide for less); none when none
// is visible, or it has not come to rest within a minute.
std::optional<WindowGeometry> resting_window(std::string const& name_pattern);

// How many mapped windows' names match `name_pattern`.
int visible_window_count(std::string const& name_pattern);

} // namespace mirtel::x11::test_fixtures
