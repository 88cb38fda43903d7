#include "tray.h"

#include "imgui_drawing_area.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu_view.h"
#include "x11_tray_icon.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace mirtel::ui_host {

std::unique_ptr<Tray> Tray::start(X11Host& x11, GlxVisual const& visual, std::vector<ui::TrayMenuEntry> entries,
                                  ui::InterfaceTexts const& texts) {
    std::unique_ptr<X11TrayIcon> icon = X11TrayIcon::create(x11, ui::tray_icon_image(), std::string(texts.tooltip));
    return std::unique_ptr<Tray>(new Tray(x11, visual, std::move(icon), std::move(entries), texts));
}

Tray::Tray(X11Host& x11, GlxVisual const& visual, std::unique_ptr<X11TrayIcon> icon,
           std::vector<ui::TrayMenuEntry> entries, ui::InterfaceTexts const& texts)
    : x11_(x11), visual_(visual), texts_(texts), icon_(std::move(icon)), entries_(std::move(entries)) {
    x11_.add_watcher(*this);
}

Tray::~Tray() {
    x11_.remove_watcher(*this);
    close_menu();
}

bool Tray::found_a_tray() const {
    return icon_->found_a_tray();
}

void Tray::handle_event(XEvent const& event) {
    if (std::optional<TrayClick> const click = icon_->handle_event(event)) {
        open_menu(click->icon);
        return;
    }
    // The menu holds the keyboard while it is open: Escape closes it.
    if (event.type == KeyPress && menu_open() && event.xkey.window == menu_->x_window() &&
        XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
        close_menu();
        menu_toggled_ = true;
    }
}

bool Tray::wants_frame() const {
    return menu_toggled_ || (menu_ && menu_->wants_frame());
}

bool Tray::menu_open() const {
    return menu_ && menu_->visible();
}

void Tray::open_menu(ui::Rect const& icon) {
    menu_toggled_ = true;
    if (menu_open()) {
        close_menu();
        return;
    }
    ::Display* display = x11_.display();
    ui::Vec2 const size = ui::tray_menu_size(entries_);
    if (!menu_) {
        support::Result<std::unique_ptr<GlWindow>> made =
            GlWindow::create(x11_, visual_, menu_level, x11::WindowType::PopupMenu, {0.0, 0.0, size.x, size.y},
                             texts_.product_name, ui::tray_menu_faces);
        if (!made) {
            support::write_diagnostic("the tray menu: " + made.error());
            return;
        }
        menu_ = std::move(*made);
    }
    ui::Rect const screen{{0.0f, 0.0f},
                          {static_cast<float>(DisplayWidth(display, x11_.screen())),
                           static_cast<float>(DisplayHeight(display, x11_.screen()))}};
    ui::Vec2 const at = ui::tray_menu_position(icon, size, screen);
    menu_->set_frame({at.x, at.y, size.x, size.y});
    menu_->set_input_area(ui::Rect{{0.0f, 0.0f}, size});
    menu_->show();
    // Clicks elsewhere on the screen come to the menu too, which then
    // closes; so do the keys, for Escape.
    XGrabPointer(display, menu_->x_window(), True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(display, menu_->x_window(), True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display);
}

void Tray::close_menu() {
    if (!menu_open())
        return;
    ::Display* display = x11_.display();
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    menu_->hide();
    XFlush(display);
}

MenuFrame Tray::paint_menu(double time) {
    menu_toggled_ = false;
    if (!menu_open())
        return {};
    ui::TrayMenuOutcome outcome;
    ui::Vec2 const size = ui::tray_menu_size(entries_);
    RedrawDelay const delay = menu_->paint(time, [&](BaseLayer&) {
        ImGuiDrawingArea area(menu_animations_, time, menu_->faces(), {{}, size});
        outcome = ui::paint_tray_menu(area, entries_);
        return area.redraw_delay();
    });
    if (outcome.chosen || outcome.dismissed)
        close_menu();
    return {delay, outcome.chosen};
}

} // namespace mirtel::ui_host
