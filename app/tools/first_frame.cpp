// How long a program takes from its start to the first frame it presents
// in a window of a given name: every window made on the screen is watched
// with XDamage from the moment it is created, before anything can be drawn
// into it. Mapping paints the window's background, which is its first
// damage; the first frame presented is the second. Used by tools/measure
// for `mirtel --demo` beside a bare GLX window.
//
//   mirtel_first_frame <window name> <program> [arguments...]
//
// Prints the seconds and leaves the program running (its pid on the second
// line), for the caller to end. The program's output goes nowhere.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>

extern char** environ;

namespace {

bool named(Display* display, Window window, char const* name) {
    char* found = nullptr;
    if (XFetchName(display, window, &found) == 0 || found == nullptr)
        return false;
    bool const same = std::strcmp(found, name) == 0;
    XFree(found);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mirtel_first_frame <window name> <program> [arguments...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0;
    int damage_error = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error))
        return 1;
    // A window that takes no drawing (InputOnly, as the one-instance claim's)
    // or is gone again by the time it is watched refuses XDamageCreate: it is
    // not the one timed, so the refusal is let pass instead of ending the tool.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    Clock::time_point const started = Clock::now();
    pid_t child = 0;
    // The program's own output would mix with ours.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int const spawned = posix_spawnp(&child, argv[2], &quiet, nullptr, argv + 2, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return 1;
    auto const deadline = started + std::chrono::seconds(60);
    int damages = 0;
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
            } else if (event.type == damage_event + XDamageNotify &&
                       named(display, reinterpret_cast<XDamageNotifyEvent&>(event).drawable, argv[1]) &&
                       ++damages == 2) {
                std::printf("%.3f\n%d\n", std::chrono::duration<double>(Clock::now() - started).count(), child);
                return 0;
            }
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, 10);
    }
    std::printf("none\n%d\n", child);
    return 1;
}
