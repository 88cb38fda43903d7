#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/gl_setup_watch.h"
#include "mirtel/x11/monitors.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <vector>

namespace mirtel::ui_host {

// A window of the helper's on the main connection: the X11 host hands it
// the events of its X window and keeps it above the other windows.
class HostedWindow {
public:
    virtual ~HostedWindow() = default;
    virtual Window x_window() const = 0;
    // Higher levels stay above lower ones.
    virtual int level() const = 0;
    virtual bool mapped() const = 0;
    virtual void handle_event(XEvent const& event) = 0;
};

// Something that follows events beyond its own windows' (the tray icon
// watches for trays that start and end): it sees every event.
class EventWatcher {
public:
    virtual ~EventWatcher() = default;
    virtual void handle_event(XEvent const& event) = 0;
};

// The atoms the helper's windows speak with, interned in one round trip.
struct HostAtoms {
    Atom compositing_manager = None; // _NET_WM_CM_S<screen>
    Atom system_tray = None;         // _NET_SYSTEM_TRAY_S<screen>
    Atom system_tray_opcode = None;
    Atom manager = None;
    Atom xembed_info = None;
};

// The main thread's connection to the X server and what the helper keeps of
// it: the atoms it uses, its two cursors, the primary area (read when the
// host starts and again only when XRandR or the root window says the screen
// changed), and the windows whose events it routes and which it keeps above
// every other window. Main thread only; the windows and watchers it routes to
// are removed before it goes.
class X11Host {
public:
    // "no graphics adapter: …" when the display cannot be opened. With
    // `loss`, a connection that breaks hands the loss to it (it must outlive
    // the host); call it then on the main thread, which uses the connection
    // from then on.
    static support::Result<std::unique_ptr<X11Host>> open(x11::ConnectionLoss* loss = nullptr);
    ~X11Host();
    X11Host(X11Host const&) = delete;
    X11Host& operator=(X11Host const&) = delete;

    ::Display* display() const { return connection_.get(); }
    int screen() const { return screen_; }
    Window root() const { return root_; }
    HostAtoms const& atoms() const { return atoms_; }
    Cursor arrow_cursor() const { return arrow_cursor_; }
    Cursor hand_cursor() const { return hand_cursor_; }

    // While OpenGL is set up on this connection, its loss ends the process
    // also where Mesa would crash over it (x11::GlSetupWatch). Nothing
    // without a loss to hand it to.
    std::optional<x11::GlSetupWatch> watch_gl_setup() const;

    // The descriptor the main loop polls for the connection's events.
    int connection_fd() const;

    // The area the overlay covers, x11::primary_area: the same pixels the
    // capturer reads and the pointer counts from (the whole screen, too,
    // when the monitors cannot be listed).
    x11::Monitor const& primary_area() const { return primary_area_; }

    // Whether a compositing manager owns this screen's selection: without
    // one, transparent windows show black. Followed through the selection's
    // events: a compositor that ends or starts is seen at the next
    // handle_events().
    bool compositing_manager_runs() const { return compositing_; }

    // Handles every event the connection holds: each window's own events go
    // to it, watchers see them all, the primary area is read again when
    // the screen changed, and when another window is mapped or restacked the
    // helper's windows are raised above it again. Call it whenever
    // connection_fd() is readable and before every wait of the main loop
    // (Xlib may have read events already).
    void handle_events();

    void add_window(HostedWindow& window);
    void remove_window(HostedWindow& window);
    void add_watcher(EventWatcher& watcher);
    void remove_watcher(EventWatcher& watcher);

    // Raises the mapped helper windows above every other window, in level
    // order, unless they are there already.
    void restack();

private:
    X11Host(x11::DisplayConnection connection, x11::ConnectionLoss* loss);
    void read_primary_area();
    void follow_compositing_manager();
    bool screen_changed(XEvent const& event) const;

    x11::DisplayConnection connection_;
    x11::ConnectionLoss* loss_;
    int screen_ = 0;
    Window root_ = None;
    HostAtoms atoms_;
    Cursor arrow_cursor_ = None;
    Cursor hand_cursor_ = None;
    int randr_event_base_ = -1;
    int fixes_event_base_ = -1;
    bool compositing_ = false;
    x11::Monitor primary_area_;
    // The helper's windows, lowest level first.
    std::vector<HostedWindow*> windows_;
    std::vector<EventWatcher*> watchers_;
};

} // namespace mirtel::ui_host
