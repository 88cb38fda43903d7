#pragma once

#include "mirtel/ui/geometry.h"
#include "mirtel/ui/tray_icon_image.h"
#include "x11_host.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace mirtel::ui_host {

// Where the tray icon was clicked, and where the icon is, in root-window
// pixels; when the click ended, in the server's time.
struct TrayClick {
    int x = 0;
    int y = 0;
    ui::Rect icon;
    Time time = CurrentTime;
};

// Mirtel's icon in the system tray (the XEmbed system-tray protocol). It
// docks into the tray that owns _NET_SYSTEM_TRAY_S<screen>; when there is
// none, or the tray goes away, it waits for the next tray to announce
// itself and docks there. Lives on the main thread on the X11 host's
// connection, whose events the host hands to handle_event(). The X11 host
// already listens to the root window, where new trays announce themselves.
class X11TrayIcon {
public:
    // Creates the icon's window and docks it when a tray is there; without
    // one it waits for a tray (found_a_tray() says which).
    static std::unique_ptr<X11TrayIcon> create(X11Host const& host, ui::RgbaImage image, std::string const& tooltip);
    ~X11TrayIcon();
    X11TrayIcon(X11TrayIcon const&) = delete;
    X11TrayIcon& operator=(X11TrayIcon const&) = delete;

    // Follows the tray (a new one, one that went away, the size it gives the
    // icon) and repaints; gives the click when the icon was clicked.
    std::optional<TrayClick> handle_event(XEvent const& event);

    bool docked() const { return docked_; }
    // Whether a tray owned the selection when the icon was made.
    bool found_a_tray() const { return found_a_tray_; }
    ::Window window() const { return window_; }

private:
    X11TrayIcon(X11Host const& host, ::Window window, ui::RgbaImage image);

    // Asks the tray that owns the selection to take the icon; false when
    // no tray is there.
    bool dock();
    void undock();
    void resize(int width, int height);
    void paint();

    ::Display* display_;
    ::Window window_;
    HostAtoms atoms_;
    ui::RgbaImage image_;
    ui::RgbaImage fitted_;
    ::Window manager_ = None;
    bool docked_ = false;
    bool found_a_tray_ = false;
};

} // namespace mirtel::ui_host
