/*
 * Keeps one icon window and moves it between trays as they come and go. dock() only sends a
 * request; docked_ turns true when a ReparentNotify shows that a tray took the window, and
 * undock() clears it when the tray ends. manager_ is the tray window being followed. resize()
 * derives the fitted image and the window's shape from the source image, and paint() draws that
 * fitted image again on each exposure.
 */
#include "x11_tray_icon.h"

#include "mirtel/x11/error_trap.h"
#include "mirtel/x11/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace mirtel::ui_host {

namespace {

constexpr long system_tray_request_dock = 0;
constexpr long xembed_version = 0;
constexpr long xembed_mapped = 1;
// The size the icon asks for before a tray gives it one: 25.5 x 18 points.
constexpr int initial_width = 26;
constexpr int initial_height = 18;

// XSelectInput() replaces this connection's whole mask for the window, so the new bits are joined
// to those already selected. A window that is gone is left alone.
void add_event_mask(::Display* display, ::Window window, long mask) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0)
        XSelectInput(display, window, attributes.your_event_mask | mask);
}

} // namespace

std::unique_ptr<X11TrayIcon> X11TrayIcon::create(X11Host const& host, ui::RgbaImage image, std::string const& tooltip) {
    ::Display* const display = host.display();
    XSetWindowAttributes attributes{};
    // ParentRelative shows the tray's own background where the icon is clear.
    attributes.background_pixmap = ParentRelative;
    // Selecting presses makes the server grab the pointer for this window when a button goes down,
    // so the matching release is reported here too.
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask;
    ::Window const window = XCreateWindow(display, host.root(), 0, 0, initial_width, initial_height, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    // X trays show no tooltip bubble: the tooltip is the icon window's name.
    x11::set_window_title(display, window, tooltip);
    x11::set_window_identity(display, window);
    // The mapped flag asks the tray to map the window; nothing in this file maps it. Xlib takes
    // format 32 data as an array of long, even where long has 64 bits.
    std::array<long, 2> const info{xembed_version, xembed_mapped};
    XChangeProperty(display, window, host.atoms().xembed_info, host.atoms().xembed_info, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(info.data()), 2);
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = initial_width;
    hints.min_height = initial_height;
    XSetWMNormalHints(display, window, &hints);

    auto icon = std::unique_ptr<X11TrayIcon>(new X11TrayIcon(host, window, std::move(image)));
    // The shape and the fitted image are set before docking, so the tray never receives an
    // unshaped window.
    icon->resize(initial_width, initial_height);
    icon->found_a_tray_ = icon->dock();
    return icon;
}

X11TrayIcon::X11TrayIcon(X11Host const& host, ::Window window, ui::RgbaImage image)
    : display_(host.display()), window_(window), atoms_(host.atoms()), image_(std::move(image)) {}

X11TrayIcon::~X11TrayIcon() {
    // The window may already have been destroyed together with the tray window that held it.
    x11::ErrorTrap trap(display_);
    XDestroyWindow(display_, window_);
}

bool X11TrayIcon::dock() {
    x11::ErrorTrap trap(display_);
    manager_ = XGetSelectionOwner(display_, atoms_.system_tray);
    if (manager_ == None)
        return false;
    // The tray's DestroyNotify, which handle_event() needs to notice its end, comes only with this
    // mask.
    add_event_mask(display_, manager_, StructureNotifyMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = manager_;
    message.xclient.message_type = atoms_.system_tray_opcode;
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = system_tray_request_dock;
    message.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_, manager_, False, NoEventMask, &message);
    if (trap.sync())
        manager_ = None; // it went away meanwhile; its successor will announce itself
    // True even if the request failed, since a tray did own the selection when it was looked up.
    return true;
}

void X11TrayIcon::undock() {
    docked_ = false;
    manager_ = None;
    x11::ErrorTrap trap(display_);
    // Back under the root window, a mapped icon would stand on the desktop as a window of its own.
    XUnmapWindow(display_, window_);
}

std::optional<TrayClick> X11TrayIcon::handle_event(XEvent const& event) {
    switch (event.type) {
    case ClientMessage:
        // Managers of other selections announce themselves with the same message, so data.l[1]
        // must name the tray's. dock() then looks up the owner itself.
        if (event.xclient.message_type == atoms_.manager &&
            static_cast<::Atom>(event.xclient.data.l[1]) == atoms_.system_tray)
            (void)dock();
        break;
    case DestroyNotify:
        if (manager_ != None && event.xdestroywindow.window == manager_)
            undock();
        break;
    case ReparentNotify:
        if (event.xreparent.window == window_) {
            // A tray that ends hands its icons back to the root window.
            if (event.xreparent.parent == DefaultRootWindow(display_))
                undock();
            else
                docked_ = true;
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window_)
            resize(event.xconfigure.width, event.xconfigure.height);
        break;
    case Expose:
        // A count of 0 marks the last Expose of a run; paint() draws the whole image, so once is
        // enough.
        if (event.xexpose.window == window_ && event.xexpose.count == 0)
            paint();
        break;
    // The grab also reports releases outside the window, with coordinates that may be negative.
    // The bounds check drops them, so dragging off the icon cancels the click.
    case ButtonRelease:
        // On the release, so that the menu this opens can take the pointer.
        if (event.xbutton.window == window_ && (event.xbutton.button == Button1 || event.xbutton.button == Button3) &&
            event.xbutton.x >= 0 && event.xbutton.y >= 0 && event.xbutton.x < fitted_.width &&
            event.xbutton.y < fitted_.height) {
            // Root position minus window position gives the window's corner: a release at root
            // (1210, 20) and window (10, 5) puts it at (1200, 15).
            int const left = event.xbutton.x_root - event.xbutton.x;
            int const top = event.xbutton.y_root - event.xbutton.y;
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window_, &attributes);
            return TrayClick{
                event.xbutton.x_root,
                event.xbutton.y_root,
                {{static_cast<float>(left), static_cast<float>(top)},
                 {static_cast<float>(left + attributes.width), static_cast<float>(top + attributes.height)}},
                event.xbutton.time};
        }
        break;
    default: break;
    }
    return std::nullopt;
}

void X11TrayIcon::resize(int width, int height) {
    if (fitted_.width == width && fitted_.height == height)
        return;
    fitted_ = ui::fit_image(image_, width, height);
    // The icon's outline is a shape, so it needs no transparent visual and
    // looks the same on every tray.
    std::vector<char> mask_bits(static_cast<std::size_t>((fitted_.width + 7) / 8) * fitted_.height);
    // Bitmap rows are padded to whole bytes, lowest bit leftmost. At width 26 a row takes 4 bytes,
    // so pixel (10, 2) is bit 2 of byte 9. Alpha of 128 or more belongs to the shape.
    for (int y = 0; y < fitted_.height; ++y)
        for (int x = 0; x < fitted_.width; ++x)
            if (fitted_.pixels[static_cast<std::size_t>(y * fitted_.width + x) * 4 + 3] >= 128)
                mask_bits[static_cast<std::size_t>(y * ((fitted_.width + 7) / 8) + x / 8)] |=
                    static_cast<char>(1 << (x % 8));
    Pixmap const mask = XCreateBitmapFromData(display_, window_, mask_bits.data(), static_cast<unsigned>(fitted_.width),
                                              static_cast<unsigned>(fitted_.height));
    XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, mask, ShapeSet);
    // The server has taken the shape from the mask by now and does not need the pixmap again.
    XFreePixmap(display_, mask);
    paint();
}

void X11TrayIcon::paint() {
    int const screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    int const depth = DefaultDepth(display_, screen);
    // The pixels below are packed as 0xRRGGBB, which only suits a visual with exactly these masks.
    if (depth < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return; // the tray's background shows through; the shape still marks the icon
    std::size_t const count = static_cast<std::size_t>(fitted_.width) * fitted_.height;
    // XDestroyImage frees the data with free(), so it is not a vector's.
    auto* data = static_cast<std::uint32_t*>(std::malloc(count * 4));
    if (data == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        // Bytes 12, 34, 56 in hex become 0x123456. Alpha is left out because the shape has already
        // cut the outline.
        std::uint8_t const* p = &fitted_.pixels[i * 4];
        data[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    XImage* image =
        XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, reinterpret_cast<char*>(data),
                     static_cast<unsigned>(fitted_.width), static_cast<unsigned>(fitted_.height), 32, 0);
    if (image == nullptr) {
        // Without an image nothing else owns the buffer, so it is freed here.
        std::free(data);
        return;
    }
    x11::ErrorTrap trap(display_);
    GC const gc = XCreateGC(display_, window_, 0, nullptr);
    XPutImage(display_, window_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(fitted_.width),
              static_cast<unsigned>(fitted_.height));
    XFreeGC(display_, gc);
    // Frees the pixel buffer along with the image; XPutImage() has already copied what it sends.
    XDestroyImage(image);
}

} // namespace mirtel::ui_host
