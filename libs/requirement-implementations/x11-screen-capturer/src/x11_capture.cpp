#include "x11_capture.h"

#include "pixel_conversion.h"
#include "shared_segments.h"

#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/error_trap.h"
#include "mirtel/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirtel::x11_screen_capturer {

struct Area {
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};

namespace {

std::string failed_read(::Display* display, std::optional<x11::ProtocolError> const& error) {
    std::string text = "screen capture: the X server gave no image of the screen";
    if (error)
        text += ": " + x11::describe(display, *error);
    return text;
}

support::Result<PixelLayout> layout_of(XImage const& image, Visual const& visual) {
    if (visual.c_class != TrueColor && visual.c_class != DirectColor)
        return std::unexpected(std::string("screen capture: the screen has no true-colour visual"));
    PixelLayout const layout{
        .bits_per_pixel = image.bits_per_pixel,
        .bytes_per_line = static_cast<std::size_t>(image.bytes_per_line),
        .most_significant_byte_first = image.byte_order == MSBFirst,
        .red_mask = static_cast<std::uint32_t>(visual.red_mask),
        .green_mask = static_cast<std::uint32_t>(visual.green_mask),
        .blue_mask = static_cast<std::uint32_t>(visual.blue_mask),
    };
    support::Result<void> const readable = check_layout(layout, static_cast<std::uint32_t>(image.width));
    if (!readable)
        return std::unexpected("screen capture: " + readable.error());
    return layout;
}

Visual const& screen_visual(::Display* display) {
    return *DefaultVisual(display, DefaultScreen(display));
}

// Whether the image's bytes are a screenshot's as they are: the server's
// usual layout, rows without padding.
bool is_screenshot_as_is(PixelLayout const& layout, Area const& area) {
    return is_blue_green_red_x(layout) && layout.bytes_per_line == std::size_t{area.width} * 4;
}

session::Screenshot screenshot_with(std::shared_ptr<session::PixelBytes const> pixels, Area const& area,
                                    session::PixelOrder order) {
    return session::Screenshot{
        .pixels = std::move(pixels), .width = area.width, .height = area.height, .scale_factor = 1.0, .order = order};
}

// An image in any other layout, converted to RGBA with alpha 255, or why
// its layout cannot be read.
support::Result<session::Screenshot> converted(std::uint8_t const* image, support::Result<PixelLayout> const& layout,
                                               Area const& area) {
    if (!layout)
        return std::unexpected(layout.error());
    std::vector<std::uint8_t> rgba(std::size_t{area.width} * area.height * 4);
    // The layout was checked, so the conversion cannot fail.
    (void)convert_to_rgba(image, *layout, area.width, area.height, rgba.data());
    return screenshot_with(session::share_pixels(std::move(rgba)), area, session::PixelOrder::Rgba);
}

// The bytes of an image that XGetImage made, which go with the image.
std::shared_ptr<session::PixelBytes const> image_bytes(XImage* image) {
    struct Held {
        XImage* image;
        session::PixelBytes bytes;

        ~Held() { XDestroyImage(image); }
    };
    session::PixelBytes const bytes{reinterpret_cast<std::uint8_t const*>(image->data),
                                    static_cast<std::size_t>(image->bytes_per_line) *
                                        static_cast<std::size_t>(image->height)};
    auto held = std::make_shared<Held>(image, bytes);
    return std::shared_ptr<session::PixelBytes const>(held, &held->bytes);
}

// XGetImage brings the image in its reply, in memory of its own.
support::Result<session::Screenshot> read_without_shared_memory(::Display* display, Area const& area) {
    x11::ErrorTrap trap(display);
    XImage* const image =
        XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    std::optional<x11::ProtocolError> const error = trap.first_error();
    if (image == nullptr || error) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::unexpected(failed_read(display, error));
    }
    support::Result<PixelLayout> const layout = layout_of(*image, screen_visual(display));
    if (layout && is_screenshot_as_is(*layout, area))
        return screenshot_with(image_bytes(image), area, session::PixelOrder::Bgrx);
    support::Result<session::Screenshot> screenshot =
        converted(reinterpret_cast<std::uint8_t const*>(image->data), layout, area);
    XDestroyImage(image);
    return screenshot;
}

// Fills `segment` with the area; the image's layout.
support::Result<PixelLayout> read_into(::Display* display, SharedSegment& segment, Area const& area) {
    x11::ErrorTrap trap(display);
    // The reply carries any error, so the trap holds it without a round trip of its own.
    Bool const read = XShmGetImage(display, DefaultRootWindow(display), &segment.image(), area.x, area.y, AllPlanes);
    if (!read || trap.first_error())
        return std::unexpected(failed_read(display, trap.first_error()));
    return layout_of(segment.image(), screen_visual(display));
}

} // namespace

support::Result<std::unique_ptr<X11Capture>> X11Capture::open() {
    support::Result<x11::DisplayConnection> display = x11::open_display();
    if (!display)
        return std::unexpected("screen capture: " + display.error());
    return std::unique_ptr<X11Capture>(new X11Capture(std::move(*display)));
}

X11Capture::X11Capture(x11::DisplayConnection display) : display_(std::move(display)) {
    x11::survive_connection_loss(display_.get(), lost_);
    area_watch_.emplace(display_.get());
    if (XShmQueryExtension(display_.get()) != False)
        segments_ = std::make_shared<SegmentPool>(display_.get());
}

X11Capture::~X11Capture() {
    if (segments_)
        segments_->close();
}

support::Result<session::Screenshot> X11Capture::capture() {
    support::Result<session::Screenshot> screenshot = read_primary_area();
    if (lost_)
        return std::unexpected(std::string("screen capture: the connection to the X server was lost"));
    return screenshot;
}

// The events that came before the image's reply say whether the area
// changed before the server read the image, at whatever moment (also
// between this capture's start and the read): then the image is of an area
// that is no longer the primary one, and it is read again, once, from the
// area as it is now. So a change is in the first capture after it, at the
// cost of a second read only then; one that comes later is the next
// capture's.
support::Result<session::Screenshot> X11Capture::read_primary_area() {
    // What came while no capture ran.
    area_watch_->read_events();
    {
        support::Result<session::Screenshot> screenshot = read_area_as_known();
        area_watch_->read_events();
        if (!screenshot || lost_ || area_watch_->holds())
            return screenshot;
    } // the stale image's memory goes back for the next read
    return read_area_as_known();
}

support::Result<session::Screenshot> X11Capture::read_area_as_known() {
    support::Result<x11::Monitor> const primary = area_watch_->area();
    if (!primary)
        return std::unexpected("screen capture: " + primary.error());
    Area const area{primary->x, primary->y, primary->width, primary->height};
    if (segments_)
        return read_shared(area);
    return read_without_shared_memory(display_.get(), area);
}

support::Result<session::Screenshot> X11Capture::read_shared(Area const& area) {
    std::unique_ptr<SharedSegment> segment = segments_->take(area.width, area.height);
    if (!segment) {
        segments_->close();
        segments_.reset();
        return read_without_shared_memory(display_.get(), area);
    }
    support::Result<PixelLayout> const layout = read_into(display_.get(), *segment, area);
    if (layout && is_screenshot_as_is(*layout, area))
        return screenshot_with(segments_->hand_over(std::move(segment)), area, session::PixelOrder::Bgrx);
    support::Result<session::Screenshot> screenshot = converted(segment->bytes().data(), layout, area);
    segments_->put_back(std::move(segment));
    return screenshot;
}

} // namespace mirtel::x11_screen_capturer
