/*
 * Sets the properties by which window managers and compositors learn a window's title, identity,
 * type, opacity and frame extents. Names become atoms through atom(), and
 * set_drawn_window_properties includes the identity, so a drawn window needs no separate call for
 * it.
 */
#include "mirtel/x11/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <string>
#include <utility>

#include <unistd.h>

namespace mirtel::x11 {

namespace {

void set_cardinals(::Display* display, unsigned long window, char const* name, long const* values, int count) {
    XChangeProperty(display, window, atom(display, name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(values), count);
}

char const* type_name(WindowType type) {
    switch (type) {
    case WindowType::Dock: return "_NET_WM_WINDOW_TYPE_DOCK";
    case WindowType::PopupMenu: return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    }
    // A new WindowType needs its own case above, since reaching this point is undefined behaviour.
    std::unreachable();
}

} // namespace

XAtom atom(::Display* display, char const* name) {
    // False has the server create the atom if it does not exist yet, so an unknown name is not an
    // error.
    return XInternAtom(display, name, False);
}

void set_window_title(::Display* display, unsigned long window, std::string_view title) {
    // XStoreName needs a terminated string, which a string_view does not promise.
    std::string const text(title);
    XStoreName(display, window, text.c_str());
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(text.data()), static_cast<int>(text.size()));
}

void set_window_identity(::Display* display, unsigned long window) {
    XClassHint class_hint{const_cast<char*>("mirtel"), const_cast<char*>("Mirtel")};
    // Also WM_CLIENT_MACHINE, from the host's name.
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &class_hint);
    // Held in a long because set_cardinals reads whole longs; a pointer to a narrower pid would be
    // read past its end.
    long const pid = getpid();
    set_cardinals(display, window, "_NET_WM_PID", &pid, 1);
}

void set_drawn_window_properties(::Display* display, unsigned long window, WindowType type) {
    set_window_identity(display, window);
    // Atom is as wide as a long, so its address can be passed for a format-32 property as it is.
    Atom const window_type = atom(display, type_name(type));
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(&window_type), 1);
    // A format-32 property is handed over as longs, of which X keeps 32 bits.
    long const opaque = 0xFFFFFFFF;
    set_cardinals(display, window, "_NET_WM_WINDOW_OPACITY", &opaque, 1);
    std::array<long, 4> const no_border{0, 0, 0, 0};
    set_cardinals(display, window, "_GTK_FRAME_EXTENTS", no_border.data(), static_cast<int>(no_border.size()));
}

} // namespace mirtel::x11
