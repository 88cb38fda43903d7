#include "tray.h"

#include "helper_windows.h"
#include "imgui_drawing_area.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/ui/tray_icon_image.h"
#include "mirtel/ui/tray_menu_view.h"
#include "mirtel/x11/monitors.h"
#include "mirtel/x11/window_properties.h"
#include "x11_tray_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mirtel::ui_host {

namespace {

// The keys the open menu answers, the keypad's among them.
std::optional<ui::MenuKey> menu_key(KeySym keysym) {
    switch (keysym) {
    case XK_Up:
    case XK_KP_Up: return ui::MenuKey::Up;
    case XK_Down:
    case XK_KP_Down: return ui::MenuKey::Down;
    case XK_Home:
    case XK_KP_Home: return ui::MenuKey::Home;
    case XK_End:
    case XK_KP_End: return ui::MenuKey::End;
    case XK_Return:
    case XK_KP_Enter: return ui::MenuKey::Return;
    case XK_space:
    case XK_KP_Space: return ui::MenuKey::Space;
    case XK_Escape: return ui::MenuKey::Escape;
    default: return std::nullopt;
    }
}

// The parts of the monitors that lie on the screen; none when XRandR cannot
// list them.
std::vector<ui::Rect> monitor_areas(::Display* display) {
    std::vector<ui::Rect> areas;
    support::Result<std::vector<x11::Monitor>> const listed = x11::monitors(display);
    if (!listed)
        return areas;
    for (x11::Monitor const& monitor : *listed)
        if (std::optional<x11::Monitor> const part = x11::on_screen(display, monitor))
            areas.push_back({{static_cast<float>(part->x), static_cast<float>(part->y)},
                             {static_cast<float>(part->x + static_cast<std::int64_t>(part->width)),
                              static_cast<float>(part->y + static_cast<std::int64_t>(part->height))}});
    return areas;
}

// The property of the menu's window whose change tells the server's time
// at which the menu let the pointer go.
constexpr char const* closing_time_property = "_MIRTEL_MENU_CLOSED";

} // namespace

std::unique_ptr<Tray> Tray::start(X11Host& x11, GlxVisual const& visual, std::vector<ui::TrayMenuEntry> entries,
                                  ui::InterfaceTexts const& texts, std::shared_ptr<x11::HelperTray> helper_tray) {
    std::unique_ptr<X11TrayIcon> icon = X11TrayIcon::create(x11, ui::tray_icon_image(), std::string(texts.tooltip));
    return std::unique_ptr<Tray>(
        new Tray(x11, visual, std::move(icon), std::move(entries), texts, std::move(helper_tray)));
}

Tray::Tray(X11Host& x11, GlxVisual const& visual, std::unique_ptr<X11TrayIcon> icon,
           std::vector<ui::TrayMenuEntry> entries, ui::InterfaceTexts const& texts,
           std::shared_ptr<x11::HelperTray> helper_tray)
    : x11_(x11), visual_(visual), texts_(texts), icon_(std::move(icon)), entries_(std::move(entries)),
      helper_tray_(std::move(helper_tray)) {
    x11_.add_watcher(*this);
    if (helper_tray_)
        helper_tray_->set_icon(icon_->window());
}

Tray::~Tray() {
    x11_.remove_watcher(*this);
    close_menu();
    if (helper_tray_)
        helper_tray_->set_icon(None);
}

bool Tray::found_a_tray() const {
    return icon_->found_a_tray();
}

void Tray::handle_event(XEvent const& event) {
    if (std::optional<TrayClick> const click = icon_->handle_event(event)) {
        open_menu(*click);
        return;
    }
    if (helper_tray_ && tells_closing_time(event)) {
        helper_tray_->menu_closed(static_cast<x11::ServerTime>(event.xproperty.time));
        return;
    }
    // The menu holds the keyboard while it is open. Its keys act in its next
    // frame, after the pointer's moves that came before them.
    if (event.type == KeyPress && menu_open() && event.xkey.window == menu_->x_window()) {
        // The key's first symbol, whatever Shift and Num Lock say: the
        // keypad's arrows move the highlight with Num Lock on too.
        if (std::optional<ui::MenuKey> const key = menu_key(XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0))) {
            keys_.push_back(*key);
            menu_changed_ = true;
        }
    }
}

bool Tray::wants_frame() const {
    // A closed menu's window still hears of the pointer leaving it; that
    // waits for the menu to open again, without frames meanwhile.
    return menu_changed_ || (menu_open() && menu_->wants_frame());
}

bool Tray::menu_open() const {
    return menu_ && menu_->visible();
}

void Tray::open_menu(TrayClick const& click) {
    menu_changed_ = true;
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
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, menu_->x_window(), &attributes) != 0)
            XSelectInput(display, menu_->x_window(), attributes.your_event_mask | PropertyChangeMask);
    }
    ui::Rect const screen{{0.0f, 0.0f},
                          {static_cast<float>(DisplayWidth(display, x11_.screen())),
                           static_cast<float>(DisplayHeight(display, x11_.screen()))}};
    ui::Vec2 const at = ui::tray_menu_position(click.icon, size, monitor_areas(display), screen);
    menu_->set_frame({at.x, at.y, size.x, size.y});
    highlight_ = {};
    keys_.clear();
    menu_->forget_pointer();
    menu_->set_input_area(ui::Rect{{0.0f, 0.0f}, size});
    menu_->show();
    // Clicks elsewhere on the screen come to the menu too, which then
    // closes; so do the keys. From the click that opened it, every press is
    // the menu's, and no answer to a step: told before the grab, so that no
    // press the menu takes can be judged before the pointer observer knows.
    auto const opened = static_cast<x11::ServerTime>(click.time);
    if (helper_tray_)
        helper_tray_->menu_opened(opened);
    if (XGrabPointer(display, menu_->x_window(), True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess &&
        helper_tray_)
        helper_tray_->menu_closed(opened); // the presses go where they fall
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
    // The server stamps the property's change with its time, after it has
    // let the pointer go, so after every press the menu took.
    XChangeProperty(display, menu_->x_window(), x11::atom(display, closing_time_property), XA_INTEGER, 32,
                    PropModeAppend, nullptr, 0);
    XFlush(display);
}

bool Tray::tells_closing_time(XEvent const& event) const {
    return event.type == PropertyNotify && menu_ && event.xproperty.window == menu_->x_window() &&
           event.xproperty.atom == x11::atom(x11_.display(), closing_time_property);
}

MenuFrame Tray::paint_menu(double time) {
    menu_changed_ = false;
    if (!menu_open())
        return {};
    ui::TrayMenuOutcome outcome;
    ui::Vec2 const size = ui::tray_menu_size(entries_);
    RedrawDelay const delay = menu_->paint(time, [&](BaseLayerBuilder&) {
        ImGuiDrawingArea area(menu_animations_, time, menu_->faces(), {{}, size});
        outcome = ui::handle_tray_menu_input(area, entries_, highlight_, keys_);
        ui::paint_tray_menu(area, entries_, highlight_);
        return area.redraw_delay();
    });
    keys_.clear();
    if (outcome.chosen || outcome.dismissed)
        close_menu();
    return {delay, outcome.chosen};
}

} // namespace mirtel::ui_host
