#include "mirtel/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

namespace mirtel::x11 {

namespace {

bool has_randr(::Display* display) {
    int event_base = 0;
    int error_base = 0;
    return XRRQueryExtension(display, &event_base, &error_base) != False;
}

Monitor whole_screen(::Display* display) {
    int const screen = DefaultScreen(display);
    return Monitor{.width = static_cast<std::uint32_t>(DisplayWidth(display, screen)),
                   .height = static_cast<std::uint32_t>(DisplayHeight(display, screen))};
}

struct MonitorsFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

} // namespace

// Called for every capture: no version query of its own (a round trip each
// time); a server older than XRandR 1.5 refuses the request instead.
support::Result<std::vector<Monitor>> monitors(::Display* display) {
    if (!has_randr(display))
        return std::vector<Monitor>{whole_screen(display)};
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

support::Result<Monitor> primary_monitor(::Display* display) {
    std::vector<Monitor> const listed = MIRTEL_TRY(monitors(display));
    if (listed.empty())
        return std::unexpected(std::string("there is no display"));
    auto const primary = std::ranges::find_if(listed, &Monitor::primary);
    return primary != listed.end() ? *primary : listed.front();
}

std::optional<Monitor> on_screen(::Display* display, Monitor const& monitor) {
    int const screen = DefaultScreen(display);
    std::int64_t const left = std::max<std::int64_t>(monitor.x, 0);
    std::int64_t const top = std::max<std::int64_t>(monitor.y, 0);
    std::int64_t const right =
        std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width, DisplayWidth(display, screen));
    std::int64_t const bottom =
        std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height, DisplayHeight(display, screen));
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Monitor{.primary = monitor.primary,
                   .x = static_cast<std::int32_t>(left),
                   .y = static_cast<std::int32_t>(top),
                   .width = static_cast<std::uint32_t>(right - left),
                   .height = static_cast<std::uint32_t>(bottom - top)};
}

} // namespace mirtel::x11
