/*
 * Runs an Xvfb server and, when asked, a compositing manager as child processes, and looks at the
 * windows on that display. Start-up goes in a fixed order: the server reports its display number
 * through a pipe, the manager is started on that display and waited for, and only then does the
 * object exist and change DISPLAY. Most of the free functions reach the server through that
 * process-wide DISPLAY, by way of xdotool or a short Xlib connection of their own, so they need a
 * living server object. The waiting functions poll against a deadline and report failure instead
 * of hanging.
 */
#include "private_x_server.h"

#include "mirtel/support/os_error.h"
#include "mirtel/support/unique_fd.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/error_trap.h"
#include "subprocess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::x11::test_fixtures {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds each start-up wait by itself, so the server and the compositing manager together may take
// twice this.
constexpr auto start_limit = std::chrono::seconds(60);
constexpr auto poll_interval = std::chrono::milliseconds(20);

support::Result<pid_t> spawn(std::vector<std::string> arguments) {
    return support::test_fixtures::start_process(std::move(arguments), support::test_fixtures::environment_with({}));
}

using support::test_fixtures::end_process;

// Xvfb writes the display number it took to the -displayfd descriptor once it
// accepts connections.
support::Result<std::string> read_display_number(int fd, pid_t server) {
    // A read may deliver only part of the number, so the newline alone marks it complete: "1"
    // followed by "2\n" gives "12".
    std::string number;
    auto const deadline = Clock::now() + start_limit;
    while (Clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        // The short timeout lets the loop reach the waitpid below and the deadline even while the
        // server writes nothing.
        if (poll(&entry, 1, 50) > 0) {
            char buffer[32];
            ssize_t const count = read(fd, buffer, sizeof buffer);
            // A count of 0 is end of file, which comes only when no process holds the write end
            // any more. The caller must therefore have closed its own copy before calling this.
            if (count <= 0)
                return std::unexpected(std::string("Xvfb ended before it took a display"));
            number.append(buffer, static_cast<std::size_t>(count));
            if (number.ends_with('\n')) {
                number.pop_back();
                return number;
            }
        }
        if (waitpid(server, nullptr, WNOHANG) == server)
            return std::unexpected(std::string("Xvfb ended at once"));
    }
    return std::unexpected(std::string("Xvfb did not take a display in time"));
}

// A compositing manager owns _NET_WM_CM_S0 once it runs.
support::Result<void> wait_for_compositor(std::string const& display_name, pid_t compositor) {
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return std::unexpected("the private X display " + display_name + " cannot be opened");
    // False creates the atom if the manager has not done so yet. With True the result could be
    // None, which is no valid selection to ask about.
    Atom const selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    auto const deadline = Clock::now() + start_limit;
    bool owned = false;
    // Ownership is looked at before the deadline, so a manager that is ready at the last look
    // still counts. The break on an ended process leaves `owned` false and so leads to the error
    // below.
    while (!(owned = XGetSelectionOwner(display, selection) != None) && Clock::now() < deadline) {
        if (waitpid(compositor, nullptr, WNOHANG) == compositor)
            break;
        std::this_thread::sleep_for(poll_interval);
    }
    XCloseDisplay(display);
    if (!owned)
        return std::unexpected(std::string("the compositing manager did not start"));
    return {};
}

// The compositing manager `command` on the display, once it owns its
// selection.
support::Result<pid_t> start_compositing_manager(std::vector<std::string> const& command,
                                                 std::string const& display_name) {
    pid_t const compositor = MIRTEL_TRY(support::test_fixtures::start_process(
        command, support::test_fixtures::environment_with({"DISPLAY=" + display_name})));
    // A manager that never became ready is ended here, so on failure the caller has only the
    // server left to clean up.
    if (support::Result<void> const ready = wait_for_compositor(display_name, compositor); !ready) {
        end_process(compositor);
        return std::unexpected(command.front() + ": " + ready.error());
    }
    return compositor;
}

} // namespace

// Until the object is constructed at the end, no destructor looks after the child processes, so
// each failure after the server has started must end it explicitly before returning.
support::Result<std::unique_ptr<PrivateXServer>> PrivateXServer::start(XServerOptions options) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return std::unexpected("no pipe for Xvfb: " + support::os_error_text(errno));
    support::UniqueFd read_end(pipe_ends[0]);
    support::UniqueFd write_end(pipe_ends[1]);
    // Only the read end is closed on exec. The write end has to stay open in Xvfb, which gets its
    // descriptor number as the -displayfd argument.
    fcntl(read_end.get(), F_SETFD, FD_CLOEXEC);
    // With the default options this gives "1920x1080x24".
    std::string const screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
    // An X server normally resets once its last client leaves. -noreset keeps what a short
    // connection set up, such as the monitor from set_primary_monitor, after that connection
    // closes.
    support::Result<pid_t> const server =
        spawn({"Xvfb", "-displayfd", std::to_string(write_end.get()), "-nolisten", "tcp", "-noreset", "-screen", "0",
               screen, "+extension", "RANDR", "+extension", "Composite",
               options.shared_memory ? "+extension" : "-extension", "MIT-SHM"});
    // Must come before the number is read: while this process held a write end, the read would not
    // see end of file if Xvfb died.
    write_end.reset();
    if (!server)
        return std::unexpected(server.error());
    support::Result<std::string> const number = read_display_number(read_end.get(), *server);
    if (!number) {
        end_process(*server);
        return std::unexpected(number.error());
    }
    std::string const display_name = ":" + *number;
    // Stays -1 when no compositing manager is asked for.
    pid_t compositor = -1;
    if (options.compositing) {
        support::Result<pid_t> const started = start_compositing_manager(options.compositor, display_name);
        if (!started) {
            end_process(*server);
            return std::unexpected(started.error());
        }
        compositor = *started;
    }
    return std::unique_ptr<PrivateXServer>(
        new PrivateXServer(display_name, *server, std::move(options.compositor), compositor));
}

// Saves DISPLAY before replacing it. The saved value is optional so that the destructor can tell
// an unset variable from an empty one. Objects whose lives overlap must end in reverse order:
// otherwise the one destroyed last puts back the name of a server that has already ended.
PrivateXServer::PrivateXServer(std::string display_name, pid_t server, std::vector<std::string> compositor_command,
                               pid_t compositor)
    : display_name_(std::move(display_name)), server_(server), compositor_command_(std::move(compositor_command)),
      compositor_(compositor) {
    if (char const* previous = std::getenv("DISPLAY"))
        previous_display_ = previous;
    setenv("DISPLAY", display_name_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    if (previous_display_)
        setenv("DISPLAY", previous_display_->c_str(), 1);
    else
        unsetenv("DISPLAY");
    // The manager is a client of the server, so it goes first. Either pid may be -1 here, after
    // stop_compositor or stop_server, or when no manager was started.
    end_process(compositor_);
    end_process(server_);
}

void PrivateXServer::stop_compositor() {
    end_process(compositor_);
    // Forgets the pid, so that the destructor or a later call does not end a process that is gone
    // and whose number may be in use again.
    compositor_ = -1;
}

// The old manager has to go first, since the wait for the new one only checks that the selection
// has some owner. If the start fails, compositor_ stays -1. This also works on an object started
// without compositing, because the command is kept either way.
support::Result<void> PrivateXServer::start_compositor() {
    stop_compositor();
    compositor_ = MIRTEL_TRY(start_compositing_manager(compositor_command_, display_name_));
    return {};
}

void PrivateXServer::stop_server(int signal) {
    // kill() takes 0 and negative numbers as process groups or as every process it may signal, so
    // a server already stopped must not get that far. A second call does nothing.
    if (server_ <= 0)
        return;
    kill(server_, signal);
    // Waits without a limit, so `signal` must be one that ends the server.
    waitpid(server_, nullptr, 0);
    server_ = -1;
}

int PrivateXServer::run(std::string const& command_line) const {
    // In the shell the assignment holds for the first simple command only; later ones in the line
    // take DISPLAY from this process's environment.
    std::string const with_display = "DISPLAY=" + display_name_ + " " + command_line;
    int const status = std::system(with_display.c_str());
    // Gives -1 when the shell was ended by a signal or could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<WindowGeometry> visible_window(std::string const& name_pattern) {
    std::istringstream lines(support::test_fixtures::output_of("xdotool search --onlyvisible --name '" + name_pattern +
                                                               "' getwindowgeometry --shell 2>/dev/null"));
    WindowGeometry geometry{-1, -1, 0, 0};
    for (std::string line; std::getline(lines, line);) {
        // Each pattern matches only its own label and otherwise leaves its field alone: "WINDOW=7"
        // fails against "WIDTH=" at the third letter. A later line with the same label overwrites
        // the earlier value.
        std::sscanf(line.c_str(), "X=%d", &geometry.x);
        std::sscanf(line.c_str(), "Y=%d", &geometry.y);
        std::sscanf(line.c_str(), "WIDTH=%d", &geometry.width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &geometry.height);
    }
    // An X window is never 0 wide, so 0 means that nothing was found. The position cannot tell
    // this, as -1 is a valid coordinate.
    if (geometry.width == 0)
        return std::nullopt;
    return geometry;
}

std::optional<WindowGeometry> input_area(std::string const& name_pattern) {
    std::istringstream ids(
        support::test_fixtures::output_of("xdotool search --onlyvisible --name '" + name_pattern + "' 2>/dev/null"));
    unsigned long window = 0;
    // Takes the first id printed when several windows match; empty output fails the extraction.
    if (!(ids >> window))
        return std::nullopt;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    std::optional<WindowGeometry> area;
    int count = 0;
    int ordering = 0;
    // The rectangles are relative to the window's origin. An empty input shape gives a count of 0,
    // which leaves `area` empty.
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    int left = 0;
    int top = 0;
    ::Window child = 0;
    if (count > 0 && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child)) {
        int min_x = rectangles[0].x;
        int min_y = rectangles[0].y;
        // Right and bottom edges are exclusive. For a window at 300,200 with rectangles 100x50 at
        // 10,20 and 40x30 at 90,60, the box runs from 10,20 to 130,90, so the result is 120x70 at
        // 310,220.
        int max_x = rectangles[0].x + rectangles[0].width;
        int max_y = rectangles[0].y + rectangles[0].height;
        for (int i = 1; i < count; ++i) {
            min_x = std::min(min_x, int{rectangles[i].x});
            min_y = std::min(min_y, int{rectangles[i].y});
            max_x = std::max(max_x, rectangles[i].x + rectangles[i].width);
            max_y = std::max(max_y, rectangles[i].y + rectangles[i].height);
        }
        if (max_x > min_x && max_y > min_y)
            area = WindowGeometry{left + min_x, top + min_y, max_x - min_x, max_y - min_y};
    }
    if (rectangles != nullptr)
        XFree(rectangles);
    XCloseDisplay(display);
    return area;
}

support::Result<void> set_primary_monitor(int x, int y, unsigned width, unsigned height) {
    support::Result<x11::DisplayConnection> const display = x11::open_display();
    if (!display)
        return std::unexpected(display.error());
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display->get(), 0);
    monitor->name = XInternAtom(display->get(), "mirtel-test", False);
    monitor->primary = True;
    monitor->automatic = False;
    monitor->x = x;
    monitor->y = y;
    monitor->width = static_cast<int>(width);
    monitor->height = static_cast<int>(height);
    // The millimetres matter to nothing here.
    monitor->mwidth = static_cast<int>(width / 4);
    monitor->mheight = static_cast<int>(height / 4);
    {
        // The server refuses to replace a monitor by name: the one an
        // earlier call set goes first (and none is there at the first).
        x11::ErrorTrap none_yet(display->get());
        XRRDeleteMonitor(display->get(), DefaultRootWindow(display->get()), monitor->name);
        // The outcome is dropped on purpose. Syncing here settles the delete before the next trap
        // starts, so that its error is not taken for one of XRRSetMonitor.
        none_yet.sync();
    }
    x11::ErrorTrap trap(display->get());
    XRRSetMonitor(display->get(), DefaultRootWindow(display->get()), monitor);
    std::optional<x11::ProtocolError> const error = trap.sync();
    XRRFreeMonitors(monitor);
    if (error)
        return std::unexpected("the monitor cannot be set: " + x11::describe(display->get(), *error));
    return {};
}

namespace {

// What `look` sees once it has stopped changing: the same in two looks
// 300 ms apart (the helper's windows glide for less); none when it sees
// nothing, or it has not come to rest within a minute.
std::optional<WindowGeometry> at_rest(std::function<std::optional<WindowGeometry>()> const& look) {
    // Each look is compared with the one just before it: x positions 100, 160, 200, 200 return at
    // the fourth look, after about 900 ms. An empty look ends the loop at once, so the window must
    // already be visible when this is called and is not waited for if it vanishes.
    std::optional<WindowGeometry> before = look();
    for (auto const give_up = Clock::now() + std::chrono::minutes(1); before && Clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::optional<WindowGeometry> const now = look();
        if (now && now->x == before->x && now->y == before->y && now->width == before->width &&
            now->height == before->height)
            return now;
        before = now;
    }
    return std::nullopt;
}

} // namespace

std::optional<WindowGeometry> resting_window(std::string const& name_pattern) {
    return at_rest([&] { return visible_window(name_pattern); });
}

std::optional<WindowGeometry> resting_input_area(std::string const& name_pattern) {
    return at_rest([&] { return input_area(name_pattern); });
}

int visible_window_count(std::string const& name_pattern) {
    std::istringstream lines(
        support::test_fixtures::output_of("xdotool search --onlyvisible --name '" + name_pattern + "' 2>/dev/null"));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.empty() ? 0 : 1;
    return count;
}

namespace {

// A rectangle by its edges, right and bottom exclusive; an area holds itself.
struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool holds(Area const& other) const {
        return left <= other.left && top <= other.top && right >= other.right && bottom >= other.bottom;
    }
};

// Waits until the compositing manager has finished a paint of the screen
// over `covered` (the bounding box of what it painted holds it), one that
// ended after our request numbered `after`. Each paint ends with the
// picture put on the root window in one request, which damages it (the
// windows themselves are redirected, so drawing into them does not).
bool wait_for_paint(::Display* display, int damage_event, Area const& covered, unsigned long after,
                    Clock::time_point give_up) {
    std::optional<Area> painted;
    while (Clock::now() < give_up) {
        // Events Xlib has already queued do not make the socket readable, so the queue is emptied
        // before each poll.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damage_event + XDamageNotify)
                continue;
            auto const& damage = reinterpret_cast<XDamageNotifyEvent const&>(event);
            Area const part{damage.area.x, damage.area.y, damage.area.x + damage.area.width,
                            damage.area.y + damage.area.height};
            painted = painted ? Area{std::min(painted->left, part.left), std::min(painted->top, part.top),
                                     std::max(painted->right, part.right), std::max(painted->bottom, part.bottom)}
                              : part;
            // The server has more rectangles to send for the same damage, so the box is not
            // complete yet.
            if (damage.more)
                continue;
            // An event's serial is that of our last request the server had
            // handled when it made the event.
            if (damage.serial >= after && painted->holds(covered))
                return true;
            // A round that was too early or too small is dropped whole. Otherwise two rounds that
            // each painted half of `covered` would add up to one that never happened.
            painted.reset();
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        // Wakes at least every 50 ms, so that `give_up` is noticed when no events come.
        poll(&wait, 1, 50);
    }
    return false;
}

} // namespace

// The compositing manager paints in rounds: it takes the damage reported so
// far, reads the windows under it and puts the result on the screen. A round
// that ends after the window was touched may have read it before; the next
// round begins after that one ends. So the window is touched (copied onto
// itself: no pixel changes, but it counts as drawing) and a round over it
// awaited, twice: the second round began after the first touch, and so read
// the window as it is now.
bool wait_until_composited(unsigned long window) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int damage_event = 0;
    int damage_error = 0;
    XWindowAttributes attributes{};
    ::Window const root = DefaultRootWindow(display);
    // The window's origin on the root, which may be negative. The area awaited is clipped to the
    // screen, since damage to the root never reaches beyond it: a window 400 wide at x -50 is
    // awaited from 0 to 350.
    int x = 0;
    int y = 0;
    ::Window child = 0;
    bool composited = XDamageQueryExtension(display, &damage_event, &damage_error) &&
                      XGetWindowAttributes(display, window, &attributes) &&
                      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    if (composited) {
        // Raw rectangles report every drawing operation. The other levels report only what adds to
        // the damage collected so far, so without a subtract in between, a second paint of the
        // same area would go unseen.
        Damage const paints = XDamageCreate(display, root, XDamageReportRawRectangles);
        XGCValues values{};
        // Otherwise each copy would bring exposure events of its own.
        values.graphics_exposures = False;
        GC const gc = XCreateGC(display, window, GCGraphicsExposures, &values);
        // What of the window the screen shows.
        Area const covered{std::max(x, 0), std::max(y, 0),
                           std::min(x + attributes.width, DisplayWidth(display, DefaultScreen(display))),
                           std::min(y + attributes.height, DisplayHeight(display, DefaultScreen(display)))};
        // One limit for both rounds together.
        auto const give_up = Clock::now() + std::chrono::minutes(1);
        for (int touch = 0; touch < 2 && composited; ++touch) {
            // Read before the copy is issued, so this is the copy's own serial number, which
            // wait_for_paint compares with the serials of the damage events.
            unsigned long const touched = NextRequest(display);
            XCopyArea(display, window, window, gc, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), 0, 0);
            XFlush(display);
            composited = wait_for_paint(display, damage_event, covered, touched, give_up);
        }
        XFreeGC(display, gc);
        XDamageDestroy(display, paints);
    }
    XCloseDisplay(display);
    return composited;
}

// Appending no elements leaves the property's content as it is but still makes the server send a
// PropertyNotify, which carries its time. The event mask is set as the window is created, so the
// event cannot be missed.
ServerTime server_time(XDisplay* display) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    ::Window const window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                          CopyFromParent, CWEventMask, &attributes);
    Atom const property = XInternAtom(display, "MIRTEL_TEST_TIME", False);
    XChangeProperty(display, window, property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    // Blocks until the event arrives and takes only this window's, leaving the caller's other
    // events queued.
    XWindowEvent(display, window, PropertyChangeMask, &event);
    XDestroyWindow(display, window);
    // The connection is the caller's and stays open, so the destroy request is sent now instead of
    // waiting for its next use.
    XFlush(display);
    return static_cast<ServerTime>(event.xproperty.time);
}

} // namespace mirtel::x11::test_fixtures
