#pragma once

#include "mirtel/x11/connection.h"

#include <string_view>

namespace mirtel::x11 {

using XAtom = unsigned long;

// The atom of `name`, created when it does not exist yet. Xlib keeps the
// atoms it has seen, so asking again costs no round trip.
XAtom atom(XDisplay* display, char const* name);

// Names `window` `title`, both as the legacy name and as the UTF-8 name that
// window managers, trays and tools such as xdotool read.
void set_window_title(XDisplay* display, unsigned long window, std::string_view title);

// What a top-level window of Mirtel's is to window managers and compositing
// managers (EWMH's _NET_WM_WINDOW_TYPE).
enum class WindowType {
    // The overlay: a panel above the applications, as a dock is. Compositors
    // leave docks without a shadow of their own (picom's sample settings,
    // xfwm4), which a window over the whole monitor would cast on the
    // monitor beside it, and count them as always focused, so that an
    // inactive-window opacity never applies to them.
    Dock,
    // The tray icon's menu.
    PopupMenu,
};

// Names `window` as Mirtel's, as ICCCM and EWMH ask of every client's
// window: its class, instance "mirtel" and class "Mirtel" (what window
// managers' and compositing managers' rules match, whatever the language
// of its title), and the machine and process it belongs to
// (WM_CLIENT_MACHINE, _NET_WM_PID).
void set_window_identity(XDisplay* display, unsigned long window);

// Everything a top-level window that draws all of itself (its rounded
// corners, its transparency) tells the compositing manager, with its
// identity:
// - its type;
// - fully opaque (_NET_WM_WINDOW_OPACITY): its pixels carry their own
//   alpha, and a compositor's inactive-window opacity (picom's common 0.8)
//   would let the application below show through the panel;
// - a frame of its own with no invisible border (_GTK_FRAME_EXTENTS of 0,
//   as a client-side decorated window has when it draws no shadow): the
//   usual compositor rules give such windows no shadow, since a
//   compositor's shadow is a rectangle around the window and would show as
//   dark square corners around a rounded menu.
void set_drawn_window_properties(XDisplay* display, unsigned long window, WindowType type);

} // namespace mirtel::x11
