#include "mirtel/x11/instance_claim.h"

#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/error_trap.h"
#include "mirtel/x11/window_properties.h"

#include "mirtel/support/os_error.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mirtel::x11 {

namespace {

// The property of the claim's window that names the window the instance
// shows.
constexpr char const* shown_window_property = "_MIRTEL_SHOWN_WINDOW";

// A time of the server's own, as ICCCM asks of a selection's owner: the
// time of an empty append to a property of `window`, whose PropertyNotify
// events this connection takes.
Time server_time(::Display* display, ::Window window, Atom property) {
    XChangeProperty(display, window, property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// Makes `window` the owner of `selection` if no client owns it, looked at
// and taken while no other client is served: of several processes that
// start at once, the first to be served takes the selection, and every
// other one finds it taken. (Taking it and looking again afterwards would
// not do: two could each see themselves as the owner before the later
// one's request replaced the first.) `time()` gives one of the server's
// times, as ICCCM asks of a selection's owner; asked under the grab, it is
// later than any change of the owner. Gives the owner then, None when the
// server refused it (a time from before the grab, older than the last
// change).
template <typename ServerTime>
::Window take_selection_if_free(::Display* display, Atom selection, ::Window window, ServerTime const& time) {
    XGrabServer(display);
    ::Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) {
        XSetSelectionOwner(display, selection, window, time());
        owner = XGetSelectionOwner(display, selection);
    }
    // Sent at once: until it is, the server serves no other client, and a
    // thread of this process may be waiting for it in Xlib's global lock
    // (opening a display, or an extension's first query).
    XUngrabServer(display);
    XFlush(display);
    return owner;
}

// Asks for XFixes' news of every change of `selection`'s owner (a client
// set it, the owner's window went, its client went), which core X tells no
// one but the owner that lost it. Gives the news' event type, or none
// without XFixes.
std::optional<int> watch_owner_changes(::Display* display, Atom selection) {
    int event_base = 0;
    int error_base = 0;
    int major = 1;
    int minor = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base) || !XFixesQueryVersion(display, &major, &minor))
        return std::nullopt;
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(display);
    return event_base + XFixesSelectionNotify;
}

// A property of 32-bit items of `type` (windows, atoms); empty when the
// window has none, or has gone.
std::vector<unsigned long> property_items(::Display* display, ::Window window, Atom property, Atom type) {
    ErrorTrap trap(display);
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &format, &count, &left,
                           &data) == Success &&
        actual_type == type && format == 32) {
        // Xlib hands 32-bit items over as longs.
        auto const* values = reinterpret_cast<unsigned long const*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

// A window manager that has ended leaves its properties on the root window;
// its check window goes with it.
bool window_manager_activates_windows(::Display* display) {
    ::Window const root = DefaultRootWindow(display);
    Atom const check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    std::vector<unsigned long> const manager = property_items(display, root, check, XA_WINDOW);
    if (manager.size() != 1 || property_items(display, manager.front(), check, XA_WINDOW) != manager)
        return false;
    std::vector<unsigned long> const supported =
        property_items(display, root, atom(display, "_NET_SUPPORTED"), XA_ATOM);
    return std::ranges::find(supported, atom(display, "_NET_ACTIVE_WINDOW")) != supported.end();
}

void bring_to_front(::Display* display, ::Window window) {
    if (window_manager_activates_windows(display)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        // A pager's request, which window managers do not hold back as they
        // may an application's that would take the focus from the user.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display);
        return;
    }
    // The window may go at any moment, or not be mapped yet (no focus then).
    ErrorTrap trap(display);
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    (void)trap.sync();
}

// Waits for the next event; false once the connection has broken.
bool next_event(::Display* display, XEvent& event, bool const& lost) {
    while (!lost && XPending(display) == 0) {
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, -1);
    }
    if (lost)
        return false;
    XNextEvent(display, &event);
    return true;
}

} // namespace

InstanceClaim::InstanceClaim(ClaimConnection connection, XWindow window, std::string selection, XAtom selection_atom,
                             std::optional<int> owner_change)
    : connection_(std::move(connection)), window_(window), selection_(std::move(selection)),
      selection_atom_(selection_atom), owner_change_(owner_change) {}

void InstanceClaim::publish_window(XWindow window) {
    ::Display* const display = connection_.display.get();
    ::Window const value = window;
    XChangeProperty(display, window_, atom(display, shown_window_property), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(&value), 1);
    XFlush(display);
}

void InstanceClaim::keep_until(int stop, std::function<void(std::string const& selection)> const& taken) {
    ::Display* const display = connection_.display.get();
    bool const& lost = *connection_.lost;
    survive_connection_loss(display, *connection_.lost); // on this thread
    bool told = false;
    for (;;) {
        while (!lost && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear && event.xselectionclear.window == window_) {
                // Said once: a client that takes it again and again would
                // otherwise fill the log.
                if (!std::exchange(told, true))
                    taken(selection_);
            } else if (owner_change_ && event.type == *owner_change_) {
                auto const& change = reinterpret_cast<XFixesSelectionNotifyEvent const&>(event);
                // The news' own time: waiting for a fresh one could hang on
                // a connection whose loss is survived. A change after it
                // makes the server refuse, and brings news of its own.
                if (change.owner != window_)
                    (void)take_selection_if_free(display, selection_atom_, window_, [&] { return change.timestamp; });
            }
        }
        // Once the connection has broken, only `stop` is waited for.
        std::array<pollfd, 2> waits{pollfd{lost ? -1 : ConnectionNumber(display), POLLIN, 0}, pollfd{stop, POLLIN, 0}};
        if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return;
        if (waits[1].revents != 0)
            return;
    }
}

ClaimKeeper::ClaimKeeper(support::UniqueFd stop, std::thread keeper)
    : stop_(std::move(stop)), keeper_(std::move(keeper)) {}

ClaimKeeper::~ClaimKeeper() {
    if (!keeper_.joinable())
        return; // moved from
    std::uint64_t const one = 1;
    while (write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {}
    keeper_.join();
}

support::Result<ClaimKeeper> keep_claim(InstanceClaim claim, std::function<void(std::string const& selection)> taken) {
    support::UniqueFd stop(eventfd(0, EFD_CLOEXEC));
    if (!stop)
        return std::unexpected("no event descriptor to keep the claim with: " + support::os_error_text(errno));
    try {
        std::thread keeper([claim = std::move(claim), stop = stop.get(), taken = std::move(taken)]() mutable {
            InstanceClaim kept = std::move(claim); // dropped on this thread
            kept.keep_until(stop, taken);
        });
        return ClaimKeeper(std::move(stop), std::move(keeper));
    } catch (std::system_error const& error) {
        return std::unexpected(std::string("no thread to keep the claim on: ") + error.what());
    }
}

RunningInstance::RunningInstance(ClaimConnection connection, XWindow owner)
    : connection_(std::move(connection)), owner_(owner) {}

// The claim goes exactly when its window does: the claim never gives the
// selection up otherwise, and the window goes with its connection.
support::Result<void> RunningInstance::bring_to_front_until_gone() {
    ::Display* const display = connection_.display.get();
    bool& lost = *connection_.lost;
    survive_connection_loss(display, lost); // on this thread

    {
        ErrorTrap trap(display);
        XSelectInput(display, owner_, StructureNotifyMask | PropertyChangeMask);
        if (trap.sync())
            return {}; // gone already
    }
    Atom const shown_window = atom(display, shown_window_property);
    bool brought = false;
    for (;;) {
        if (!brought) {
            std::vector<unsigned long> const window = property_items(display, owner_, shown_window, XA_WINDOW);
            if (window.size() == 1) {
                bring_to_front(display, window.front());
                brought = true;
            }
        }
        XEvent event;
        if (!next_event(display, event, lost))
            return std::unexpected(std::string("the display went away"));
        if (event.type == DestroyNotify && event.xdestroywindow.window == owner_)
            return {};
    }
}

support::Result<ClaimOutcome> claim_instance(std::string_view kind) {
    // The start of a mode: should the display go while the claim is taken,
    // the process ends as every mode does then. Once taken, the claim
    // outlives the loss of its connection (see ClaimConnection).
    ClaimConnection claim{std::make_unique<bool>(false), MIRTEL_TRY(open_display(&process_ending_loss()))};
    ::Display* const connection = claim.display.get();
    int const fd = ConnectionNumber(connection);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    int const screen = DefaultScreen(connection);
    std::string const selection_name = std::string(kind) + "_S" + std::to_string(screen);
    Atom const selection = atom(connection, selection_name.c_str());
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    ::Window const window = XCreateWindow(connection, RootWindow(connection, screen), -1, -1, 1, 1, 0, CopyFromParent,
                                          InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    ::Window const owner = take_selection_if_free(connection, selection, window,
                                                  [&] { return server_time(connection, window, selection); });
    XSelectInput(connection, window, NoEventMask);
    std::optional<int> const owner_change = owner == window ? watch_owner_changes(connection, selection) : std::nullopt;
    // Answered before the loss is survived: a display that went while the
    // claim was taken ends the start here, not with a claim on nothing.
    XSync(connection, False);
    survive_connection_loss(connection, *claim.lost);
    if (owner == window)
        return ClaimOutcome(std::in_place_type<InstanceClaim>, std::move(claim), window, selection_name, selection,
                            owner_change);
    XDestroyWindow(connection, window);
    if (owner == None)
        return std::unexpected("the X server refuses the selection " + std::string(kind));
    return ClaimOutcome(std::in_place_type<RunningInstance>, std::move(claim), owner);
}

} // namespace mirtel::x11
