/*
 * Runs a tray icon on one X connection and its menu window on the GPU's display. A click read by
 * handle_events opens the menu or closes an open one; paint_menu paints it and acts on what the
 * user did. The pointer grab lasts from open_menu to close_menu, so the two must stay paired.
 */
#include "tray.h"

#include "glx_gpu_impl.h"
#include "mirtel/ui/frame_requests.h"
#include "mirtel/ui/imgui_drawing_area.h"
#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu_view.h"
#include "x11_tray_icon.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <utility>

namespace mirtel::ui {

support::Result<std::unique_ptr<Tray>> Tray::start(Gpu& gpu, TrayMenuHandler handler,
                                                   std::vector<TrayMenuEntry> entries, InterfaceTexts const& texts) {
    support::Result<std::unique_ptr<HelperWindow>> menu = HelperWindow::create_panel(gpu, texts.product_name);
    if (!menu)
        return std::unexpected("the tray menu: " + menu.error());
    support::Result<x11::DisplayConnection> connection = x11::open_display();
    if (!connection)
        return std::unexpected("the tray icon: " + connection.error());
    std::unique_ptr<X11TrayIcon> icon =
        X11TrayIcon::create(connection->get(), tray_icon_image(), std::string(texts.tooltip));
    // Xlib buffers requests; without the flush the icon's requests could wait until the next event
    // is handled.
    XFlush(connection->get());
    return std::unique_ptr<Tray>(new Tray(gpu, std::move(*connection), std::move(icon), std::move(*menu),
                                          std::move(handler), std::move(entries)));
}

Tray::Tray(Gpu& gpu, x11::DisplayConnection connection, std::unique_ptr<X11TrayIcon> icon,
           std::unique_ptr<HelperWindow> menu, TrayMenuHandler handler, std::vector<TrayMenuEntry> entries)
    : gpu_(gpu), connection_(std::move(connection)), icon_(std::move(icon)), menu_(std::move(menu)),
      handler_(std::move(handler)), entries_(std::move(entries)) {}

Tray::~Tray() {
    // Gives back the pointer grab. This uses the GPU's display, so the Gpu must outlive the tray.
    close_menu();
    // The icon's window goes before its connection.
    icon_.reset();
}

int Tray::connection_fd() const {
    return ConnectionNumber(connection_.get());
}

void Tray::handle_events() {
    ::Display* display = connection_.get();
    // Empties the whole queue: Xlib may already have read several events from the socket, and
    // polling the descriptor would not report those again.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (std::optional<TrayClick> const click = icon_->handle_event(event))
            open_menu(click->x, click->y);
    }
    XFlush(display);
}

bool Tray::menu_open() const {
    return menu_->visible();
}

void Tray::open_menu(int x, int y) {
    if (menu_open()) {
        close_menu();
        return;
    }
    // Below the click when it fits on the screen, else above it.
    ::Display* display = gpu_.impl().display();
    Vec2 const size = tray_menu_size(entries_);
    double const screen_width = DisplayWidth(display, gpu_.impl().screen);
    double const screen_height = DisplayHeight(display, gpu_.impl().screen);
    // Centres the menu on the click and keeps it on the screen: a 200 wide menu clicked at 1900 of
    // 1920 moves from 1800 to 1720. The inner max keeps the upper bound from falling below zero,
    // which clamp does not allow.
    double const left = std::clamp<double>(x - size.x / 2, 0.0, std::max(0.0, screen_width - size.x));
    // With a screen 1080 high and a menu 150 high, a click at 1060 puts the top at 910.
    double const top = y + size.y <= screen_height ? y : std::max(0.0, y - static_cast<double>(size.y));
    menu_->set_frame({left, top, size.x, size.y});
    // X grants a pointer grab only on a viewable window, so the menu is shown first.
    menu_->show();
    // Clicks elsewhere on the screen come to the menu too, which then closes.
    XGrabPointer(display, menu_->x_window(), True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(display);
    request_frame();
}

void Tray::close_menu() {
    if (!menu_open())
        return;
    ::Display* display = gpu_.impl().display();
    XUngrabPointer(display, CurrentTime);
    menu_->hide();
    XFlush(display);
}

RedrawDelay Tray::paint_menu(Gpu& gpu, double time) {
    if (!menu_open())
        return no_redraw;
    TrayMenuOutcome outcome;
    // The callback fills outcome; if paint does not run it, outcome stays empty and the menu stays
    // open.
    RedrawDelay const delay = menu_->paint(gpu, time, [&] {
        ImGuiDrawingArea area(menu_animations_, time);
        outcome = paint_tray_menu(area, entries_);
        return area.redraw_delay();
    });
    // Closing waits until paint has returned, so the window is not hidden while it paints. It
    // comes before the handler, so the pointer is free when the choice is acted on.
    if (outcome.chosen || outcome.dismissed)
        close_menu();
    if (outcome.chosen)
        handler_.handle(*outcome.chosen);
    return delay;
}

} // namespace mirtel::ui
