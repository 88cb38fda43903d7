#pragma once

#include "gl_window.h"
#include "helper_windows.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/tray_menu.h"
#include "mirtel/ui/value_animations.h"
#include "mirtel/x11/helper_tray.h"
#include "x11_host.h"

#include <memory>
#include <optional>
#include <vector>

namespace mirtel::ui_host {

class X11TrayIcon;
struct TrayClick;

// What painting the menu gave: the redraw it wants and the item chosen.
struct MenuFrame {
    RedrawDelay delay = no_redraw;
    std::optional<ui::TrayMenuItem> chosen;
};

// The tray icon with its pop-up menu, on the main connection: the icon is
// one more window whose events the X11 host routes. A click on the icon
// opens the menu beside it on its monitor, a helper window that holds the
// pointer and the keyboard until an item is chosen (clicked, or highlighted
// with the arrow keys and taken with Return or Space) or the user clicks
// elsewhere or presses Escape. The menu's window is made when it first
// opens: until then the helper keeps no second GL context. It tells
// `helper_tray` (when given) its icon and when the menu held the pointer,
// for the pointer observer, which leaves the presses on them out of a
// step. Main thread.
class Tray final : public EventWatcher {
public:
    static std::unique_ptr<Tray> start(X11Host& x11, GlxVisual const& visual, std::vector<ui::TrayMenuEntry> entries,
                                       ui::InterfaceTexts const& texts,
                                       std::shared_ptr<x11::HelperTray> helper_tray = nullptr);
    ~Tray();
    Tray(Tray const&) = delete;
    Tray& operator=(Tray const&) = delete;

    // Whether a system tray held the icon's place when the tray started.
    bool found_a_tray() const;

    // A click on the icon opened or closed the menu, a key was pressed in
    // it, or its window has events: a frame is wanted.
    bool wants_frame() const;

    // Paints the menu while it is open; gives the redraw it wants and the
    // item chosen, after which the menu is closed.
    MenuFrame paint_menu(double time);

    bool menu_open() const;

    // EventWatcher: the icon follows the tray; a click on it opens the menu;
    // the keys pressed while it is open wait for its next frame.
    void handle_event(XEvent const& event) override;

private:
    Tray(X11Host& x11, GlxVisual const& visual, std::unique_ptr<X11TrayIcon> icon,
         std::vector<ui::TrayMenuEntry> entries, ui::InterfaceTexts const& texts,
         std::shared_ptr<x11::HelperTray> helper_tray);
    void open_menu(TrayClick const& click);
    void close_menu();
    // Whether `event` tells the server's time at which the menu let the
    // pointer go (close_menu() asks for it).
    bool tells_closing_time(XEvent const& event) const;

    X11Host& x11_;
    GlxVisual visual_;
    ui::InterfaceTexts const& texts_;
    std::unique_ptr<X11TrayIcon> icon_;
    std::unique_ptr<GlWindow> menu_; // once it first opened
    std::vector<ui::TrayMenuEntry> entries_;
    ui::ValueAnimations menu_animations_;
    ui::TrayMenuHighlight highlight_;
    std::vector<ui::MenuKey> keys_;
    bool menu_changed_ = false;
    std::shared_ptr<x11::HelperTray> helper_tray_;
};

} // namespace mirtel::ui_host
