/*
 * Caches the primary area until the server announces a change of the screen, a CRTC or an output.
 * The constructor selects those events, notice() drops the cached value when one arrives, and
 * area() queries again only when nothing is cached. Events have to reach notice(), directly or
 * through read_events(), or area() keeps returning the old value.
 */
#include "mirtel/x11/primary_area_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace mirtel::x11 {

PrimaryAreaWatch::PrimaryAreaWatch(::Display* display) : display_(display) {
    Window const root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask);
    int event_base = 0;
    int error_base = 0;
    if (XRRQueryExtension(display, &event_base, &error_base) != False) {
        // Extension event codes start at a base the server assigns. Without XRandR this stays
        // empty and only ConfigureNotify counts.
        randr_event_base_ = event_base;
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
}

support::Result<Monitor> PrimaryAreaWatch::area() {
    if (!area_)
        area_ = MIRTEL_TRY(primary_area(display_));
    return *area_;
}

bool PrimaryAreaWatch::notice(::XEvent const& event) {
    // CRTC and output changes come as RRNotify with a subtype.
    bool const announces_change = event.type == ConfigureNotify ||
                                  (randr_event_base_ && (event.type == *randr_event_base_ + RRScreenChangeNotify ||
                                                         event.type == *randr_event_base_ + RRNotify));
    if (announces_change)
        area_.reset();
    return announces_change;
}

void PrimaryAreaWatch::read_events() {
    while (XPending(display_) > 0) {
        ::XEvent event;
        XNextEvent(display_, &event);
        (void)notice(event);
    }
}

} // namespace mirtel::x11
