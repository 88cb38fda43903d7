/*
 * Holds the main X connection and turns its events into state and calls. Construction selects
 * events on the root window, then takes first readings of the primary area and the compositing
 * manager. handle_events() keeps both current, restacks when another window is mapped or
 * configured, and offers each event to the hosted window it names, then to the watchers. Windows
 * and watchers are plain pointers that are not owned, so each must be removed before it is
 * destroyed.
 */
#include "x11_host.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <array>
#include <string>

namespace mirtel::ui_host {

namespace {

bool is_helper_window(std::vector<HostedWindow*> const& windows, Window window) {
    return std::ranges::any_of(windows, [&](HostedWindow const* helper) { return helper->x_window() == window; });
}

// The names follow the field order of HostAtoms, which is filled by position. For screen 0 the
// first two are _NET_WM_CM_S0 and _NET_SYSTEM_TRAY_S0.
HostAtoms intern_atoms(::Display* display, int screen) {
    std::string const compositing_manager = "_NET_WM_CM_S" + std::to_string(screen);
    std::string const system_tray = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    std::array<char*, 5> names{const_cast<char*>(compositing_manager.c_str()), const_cast<char*>(system_tray.c_str()),
                               const_cast<char*>("_NET_SYSTEM_TRAY_OPCODE"), const_cast<char*>("MANAGER"),
                               const_cast<char*>("_XEMBED_INFO")};
    std::array<Atom, 5> atoms{};
    // False creates names the server does not know yet, so the atoms are valid before any
    // compositor or tray has started.
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

} // namespace

support::Result<std::unique_ptr<X11Host>> X11Host::open(x11::ConnectionLoss* loss) {
    support::Result<x11::DisplayConnection> connection = x11::open_display(loss);
    if (!connection)
        return std::unexpected("no graphics adapter: " + connection.error());
    return std::unique_ptr<X11Host>(new X11Host(std::move(*connection), loss));
}

X11Host::X11Host(x11::DisplayConnection connection, x11::ConnectionLoss* loss)
    : connection_(std::move(connection)), loss_(loss) {
    ::Display* const display = this->display();
    screen_ = DefaultScreen(display);
    root_ = RootWindow(display, screen_);
    atoms_ = intern_atoms(display, screen_);
    arrow_cursor_ = XCreateFontCursor(display, XC_left_ptr);
    hand_cursor_ = XCreateFontCursor(display, XC_hand2);
    // Other windows' maps and restacks, to put the helper's back on top; the
    // root window's own size; messages of trays that start.
    XSelectInput(display, root_, SubstructureNotifyMask | StructureNotifyMask);
    int error_base = 0;
    if (XRRQueryExtension(display, &randr_event_base_, &error_base))
        XRRSelectInput(display, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        randr_event_base_ = -1;
    // Both readings come after their events are selected, so a change in between arrives as an
    // event and is not missed.
    read_primary_area();
    follow_compositing_manager();
}

X11Host::~X11Host() {
    XFreeCursor(display(), arrow_cursor_);
    XFreeCursor(display(), hand_cursor_);
}

std::optional<x11::GlSetupWatch> X11Host::watch_gl_setup() const {
    if (loss_ == nullptr)
        return std::nullopt;
    return std::optional<x11::GlSetupWatch>(std::in_place, *loss_, display());
}

int X11Host::connection_fd() const {
    return ConnectionNumber(display());
}

void X11Host::follow_compositing_manager() {
    int error_base = 0;
    if (XFixesQueryExtension(display(), &fixes_event_base_, &error_base))
        XFixesSelectSelectionInput(display(), root_, atoms_.compositing_manager,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    else
        fixes_event_base_ = -1;
    compositing_ = XGetSelectionOwner(display(), atoms_.compositing_manager) != None;
}

// The fallback takes its size from Xlib's own copy, so handle_events() must pass the event to
// XRRUpdateConfiguration() before this runs.
void X11Host::read_primary_area() {
    // The same area as the capturer's and the pointer's, so that the overlay
    // lies over the pixels the guidance points at.
    primary_area_ = x11::primary_area(display()).value_or(
        x11::Monitor{.width = static_cast<std::uint32_t>(DisplayWidth(display(), screen_)),
                     .height = static_cast<std::uint32_t>(DisplayHeight(display(), screen_))});
}

bool X11Host::screen_changed(XEvent const& event) const {
    // The root's own resize names it in `window`; a child's change reported through the root
    // carries it only in `event` and goes on to the restack check.
    if (event.type == ConfigureNotify && event.xconfigure.window == root_)
        return true;
    return randr_event_base_ >= 0 &&
           (event.type == randr_event_base_ + RRScreenChangeNotify || event.type == randr_event_base_ + RRNotify);
}

void X11Host::handle_events() {
    ::Display* const display = this->display();
    bool changed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (fixes_event_base_ >= 0 && event.type == fixes_event_base_ + XFixesSelectionNotify) {
            auto const& notice = reinterpret_cast<XFixesSelectionNotifyEvent const&>(event);
            if (notice.selection == atoms_.compositing_manager)
                compositing_ = notice.subtype == XFixesSetSelectionOwnerNotify && notice.owner != None;
        } else if (screen_changed(event)) {
            // Xlib keeps the screen's size from these.
            XRRUpdateConfiguration(&event);
            changed = true;
        } else if ((event.type == MapNotify && event.xmap.event == root_) ||
                   (event.type == ConfigureNotify && event.xconfigure.event == root_)) {
            Window const other = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
            if (!is_helper_window(windows_, other))
                restack();
        }
        // For structure events xany.window is the window they were selected on, so reports through
        // the root skip this loop's windows. Both loops walk the live lists: a handler must not
        // add or remove entries.
        for (HostedWindow* window : windows_)
            if (window->x_window() == event.xany.window)
                window->handle_event(event);
        for (EventWatcher* watcher : watchers_)
            watcher->handle_event(event);
    }
    // A burst of changes is read once.
    if (changed)
        read_primary_area();
}

void X11Host::add_window(HostedWindow& window) {
    // A window goes after its equals: with levels 0, 1, 1, 2 a new 1 lands at index 3. The level
    // is read only here, so it must stay the same while the window is listed.
    auto const at = std::ranges::upper_bound(windows_, window.level(), {}, &HostedWindow::level);
    windows_.insert(at, &window);
}

void X11Host::remove_window(HostedWindow& window) {
    std::erase(windows_, &window);
}

void X11Host::add_watcher(EventWatcher& watcher) {
    watchers_.push_back(&watcher);
}

void X11Host::remove_watcher(EventWatcher& watcher) {
    std::erase(watchers_, &watcher);
}

void X11Host::restack() {
    std::vector<Window> wanted;
    for (HostedWindow const* window : windows_)
        if (window->mapped())
            wanted.push_back(window->x_window());
    if (wanted.empty())
        return;
    ::Display* const display = this->display();
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    bool on_top = false;
    if (XQueryTree(display, root_, &root_return, &parent, &children, &count) != 0) {
        // XQueryTree() lists children from bottom to top, so the wanted windows must be its tail.
        // With four children and two wanted, the comparison starts at index 2. The count check
        // keeps that start inside the array, and a failed query leaves on_top false, so the
        // windows are raised.
        on_top = count >= wanted.size() && std::equal(wanted.begin(), wanted.end(), children + count - wanted.size());
        if (children != nullptr)
            XFree(children);
    }
    if (on_top)
        return;
    // Each raise goes above the one before, so the highest level must come last.
    for (Window const window : wanted)
        XRaiseWindow(display, window);
    XFlush(display);
}

} // namespace mirtel::ui_host
