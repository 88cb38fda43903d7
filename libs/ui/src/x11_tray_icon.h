#pragma once

#include "mirtel/ui/tray_icon_image.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace mirtel::ui {

// Where the tray icon was clicked, in root-window pixels.
struct TrayClick {
    int x = 0;
    int y = 0;
};

// Mirtel's icon in the system tray (the XEmbed system-tray protocol). It
// docks into the tray that owns _NET_SYSTEM_TRAY_S<screen>; when there is
// none, or the tray goes away, it waits for the next tray to announce
// itself and docks there. Lives on the main thread and uses the main loop's
// connection, whose events the loop hands to handle_event().
class X11TrayIcon {
public:
    // Creates the icon's window and docks it when a tray is there; without
    // one it writes "mirtel: the tray icon: …" once and waits for a tray.
    // Fails only when the window cannot be made.
    static std::unique_ptr<X11TrayIcon> create(::Display* display, RgbaImage image, std::string const& tooltip);
    ~X11TrayIcon();
    X11TrayIcon(X11TrayIcon const&) = delete;
    X11TrayIcon& operator=(X11TrayIcon const&) = delete;

    // Follows the tray (a new one, one that went away, the size it gives the
    // icon) and repaints; gives the click when the icon was clicked.
    std::optional<TrayClick> handle_event(XEvent const& event);

    bool docked() const { return docked_; }
    ::Window window() const { return window_; }

private:
    X11TrayIcon(::Display* display, ::Window window, RgbaImage image);

    void dock();
    void undock();
    void resize(int width, int height);
    void paint();

    ::Display* display_;
    ::Window window_;
    RgbaImage image_;
    RgbaImage fitted_;
    ::Atom tray_selection_;
    ::Atom manager_message_;
    ::Window manager_ = None;
    bool docked_ = false;
    bool said_no_tray_ = false;
};

} // namespace mirtel::ui
