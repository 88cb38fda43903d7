/*
 * Lists the monitors of an X screen and chooses the primary area, clipped to the screen. The list
 * comes from XRandR; without the extension, or when the server refuses the request, one monitor
 * covering the whole screen takes its place. The display overload of primary_area fetches the list
 * and the root window's size from the server, then leaves the choice to the overload that works on
 * plain values.
 */
#include "mirtel/x11/monitors.h"

#include "mirtel/x11/error_trap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace mirtel::x11 {

namespace {

bool has_randr(::Display* display) {
    int event_base = 0;
    int error_base = 0;
    return XRRQueryExtension(display, &event_base, &error_base) != False;
}

// The screen's size as this connection last heard of it.
ScreenSize known_screen_size(::Display* display) {
    int const screen = DefaultScreen(display);
    return {.width = static_cast<std::uint32_t>(DisplayWidth(display, screen)),
            .height = static_cast<std::uint32_t>(DisplayHeight(display, screen))};
}

Monitor whole_screen(::Display* display) {
    ScreenSize const screen = known_screen_size(display);
    return Monitor{.width = screen.width, .height = screen.height};
}

// Intersects the monitor with the screen, whose corner is at 0,0. On a screen 1920 wide, a monitor
// at x -100 and 800 wide has left 0 and right 700, so it keeps a width of 700. No overlap gives
// nullopt.
std::optional<Monitor> part_on_screen(Monitor const& monitor, ScreenSize screen) {
    std::int64_t const left = std::max<std::int64_t>(monitor.x, 0);
    std::int64_t const top = std::max<std::int64_t>(monitor.y, 0);
    // Widened to 64 bits before adding: with x -900 and width 800, unsigned 32-bit arithmetic
    // would give a huge right edge instead of -100.
    std::int64_t const right = std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width, screen.width);
    std::int64_t const bottom = std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height, screen.height);
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Monitor{.primary = monitor.primary,
                   .x = static_cast<std::int32_t>(left),
                   .y = static_cast<std::int32_t>(top),
                   .width = static_cast<std::uint32_t>(right - left),
                   .height = static_cast<std::uint32_t>(bottom - top)};
}

struct MonitorsFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

} // namespace

// Called whenever a connection needs the primary area afresh (a new one, or
// after the server announced a change): no version query of its own (a
// round trip more each time); a server older than XRandR 1.5 refuses the
// request instead.
support::Result<std::vector<Monitor>> monitors(::Display* display) {
    if (!has_randr(display))
        return std::vector<Monitor>{whole_screen(display)};
    // Has to exist before the request, or the error handler would write a refusal out as a
    // diagnostic instead of leaving it here.
    ErrorTrap trap(display);
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, MonitorsFree> const listed(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    // The request has a reply, so an error has arrived with it already.
    if (std::optional<ProtocolError> const error = trap.first_error()) {
        if (error->error_code == BadRequest)
            return std::vector<Monitor>{whole_screen(display)};
        return std::unexpected("XRandR lists no monitors: " + describe(display, *error));
    }
    std::vector<Monitor> found;
    // A null list yields an empty result, not an error; primary_area then falls back to the whole
    // screen.
    for (int i = 0; listed && i < count; ++i) {
        XRRMonitorInfo const& info = listed.get()[i];
        found.push_back(Monitor{.primary = info.primary != False,
                                .x = info.x,
                                .y = info.y,
                                .width = static_cast<std::uint32_t>(std::max(info.width, 0)),
                                .height = static_cast<std::uint32_t>(std::max(info.height, 0))});
    }
    return found;
}

std::optional<Monitor> on_screen(::Display* display, Monitor const& monitor) {
    return part_on_screen(monitor, known_screen_size(display));
}

// Takes the first monitor marked primary, or else the first listed. An empty list, or a chosen
// monitor that lies wholly off the screen, gives the whole screen.
Monitor primary_area(std::span<Monitor const> listed, ScreenSize screen) {
    Monitor const whole_screen{.width = screen.width, .height = screen.height};
    if (listed.empty())
        return whole_screen;
    auto const marked = std::ranges::find_if(listed, &Monitor::primary);
    return part_on_screen(marked != listed.end() ? *marked : listed.front(), screen).value_or(whole_screen);
}

support::Result<Monitor> primary_area(::Display* display) {
    std::vector<Monitor> const listed = MIRTEL_TRY(monitors(display));
    Window root = None;
    int x = 0;
    int y = 0;
    ScreenSize screen;
    unsigned int border = 0;
    unsigned int depth = 0;
    // Asks the server, because the size that Xlib keeps for the connection can lag behind a
    // change. A return of 0 means failure.
    if (XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &screen.width, &screen.height, &border,
                     &depth) == 0)
        return std::unexpected(std::string("the X server gave no screen size"));
    return primary_area(listed, screen);
}

} // namespace mirtel::x11
