// Counts how often a window's contents change: every frame the helper draws
// damages its window once. Used by tools/measure to show that an idle helper
// draws nothing.
//
//   mirtel_count_redraws <window id> <seconds>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <poll.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirtel_count_redraws <window id> <seconds>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    int damage_event = 0;
    int damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error))
        return 1;
    Window const window = std::strtoul(argv[1], nullptr, 0);
    XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    using Clock = std::chrono::steady_clock;
    auto const end = Clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
    long redraws = 0;
    while (Clock::now() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damage_event + XDamageNotify) {
                ++redraws;
                // Take the damage away so that the next frame reports again.
                XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
            }
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, 10);
    }
    std::printf("%ld\n", redraws);
    return 0;
}
