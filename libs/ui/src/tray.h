#pragma once

#include "mirtel/support/result.h"
#include "mirtel/ui/gpu.h"
#include "mirtel/ui/helper_window.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/tray_menu.h"
#include "mirtel/ui/value_animations.h"
#include "mirtel/x11/display.h"

#include <memory>
#include <vector>

namespace mirtel::ui {

class X11TrayIcon;

// The tray icon with its popup menu. The icon lives on an X connection of
// its own (the main loop polls it beside the others); a click on it opens
// the menu, a helper window that holds the pointer until an item is chosen
// or the user clicks elsewhere. Main thread.
class Tray {
public:
    // "the tray icon: …" when the icon's connection or window cannot be
    // made, "the tray menu: …" when the menu's window cannot.
    static support::Result<std::unique_ptr<Tray>>
    start(Gpu& gpu, TrayMenuHandler handler, std::vector<TrayMenuEntry> entries, InterfaceTexts const& texts);
    ~Tray();
    Tray(Tray const&) = delete;
    Tray& operator=(Tray const&) = delete;

    int connection_fd() const;
    // Handles the icon connection's events; a click opens the menu and asks
    // for a frame.
    void handle_events();

    // Paints the menu while it is open; gives the redraw it wants.
    RedrawDelay paint_menu(Gpu& gpu, double time);

    bool menu_open() const;

private:
    Tray(Gpu& gpu, x11::DisplayConnection connection, std::unique_ptr<X11TrayIcon> icon,
         std::unique_ptr<HelperWindow> menu, TrayMenuHandler handler, std::vector<TrayMenuEntry> entries);
    void open_menu(int x, int y);
    void close_menu();

    Gpu& gpu_;
    x11::DisplayConnection connection_;
    std::unique_ptr<X11TrayIcon> icon_;
    std::unique_ptr<HelperWindow> menu_;
    TrayMenuHandler handler_;
    std::vector<TrayMenuEntry> entries_;
    ValueAnimations menu_animations_;
};

} // namespace mirtel::ui
