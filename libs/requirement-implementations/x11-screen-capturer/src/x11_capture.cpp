#include "x11_capture.h"

#include "band_pipeline.h"
#include "pixel_buffers.h"
#include "pixel_conversion.h"

#include "mirtel/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace mirtel::x11_screen_capturer {

namespace {

struct Area {
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};

// The monitor's part of the root window: XRandR may place a monitor partly
// off the screen, and reading outside the root window fails.
std::optional<Area> visible_part(::Display* display, x11::Monitor const& monitor) {
    int const screen = DefaultScreen(display);
    std::int64_t const left = std::max<std::int64_t>(monitor.x, 0);
    std::int64_t const top = std::max<std::int64_t>(monitor.y, 0);
    std::int64_t const right =
        std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width, DisplayWidth(display, screen));
    std::int64_t const bottom =
        std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height, DisplayHeight(display, screen));
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Area{static_cast<int>(left), static_cast<int>(top), static_cast<unsigned int>(right - left),
                static_cast<unsigned int>(bottom - top)};
}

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

session::Screenshot screenshot_with(std::shared_ptr<std::vector<std::uint8_t>> pixels, Area const& area) {
    return session::Screenshot{
        .pixels = std::move(pixels), .width = area.width, .height = area.height, .scale_factor = 1.0};
}

// XGetImage allocates a fresh image for each read.
support::Result<session::Screenshot> read_without_shared_memory(::Display* display, Area const& area,
                                                                PixelBuffers& buffers) {
    x11::ErrorTrap trap(display);
    XImage* const image =
        XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    std::optional<x11::ProtocolError> const error = trap.sync();
    if (image == nullptr || error) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::unexpected(failed_read(display, error));
    }
    support::Result<session::Screenshot> screenshot = [&]() -> support::Result<session::Screenshot> {
        PixelLayout const layout = MIRTEL_TRY(layout_of(*image, screen_visual(display)));
        std::shared_ptr<std::vector<std::uint8_t>> pixels = buffers.take(std::size_t{area.width} * area.height * 4);
        MIRTEL_TRY(convert_to_rgba(reinterpret_cast<std::uint8_t const*>(image->data), layout, area.width, area.height,
                                   pixels->data()));
        return screenshot_with(std::move(pixels), area);
    }();
    XDestroyImage(image);
    return screenshot;
}

} // namespace

// An image whose pixels lie in a segment shared with the X server, read in
// horizontal bands (each band an image of its own over its rows of the
// segment) so that converting a band overlaps reading the next. Lives on the
// capture worker thread; only the conversion runs on a helper too.
class SharedImage {
public:
    static std::unique_ptr<SharedImage> attach(::Display* display, unsigned int width, unsigned int height) {
        auto shared = std::unique_ptr<SharedImage>(new SharedImage(display, width, height));
        XImage* const whole = shared->create_image(nullptr, height);
        if (whole == nullptr)
            return nullptr;
        std::size_t const size = static_cast<std::size_t>(whole->bytes_per_line) * height;
        shared->bytes_per_line_ = static_cast<std::size_t>(whole->bytes_per_line);
        shared->segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shared->segment_.shmid < 0)
            return nullptr;
        void* const address = shmat(shared->segment_.shmid, nullptr, 0);
        // Once both sides are attached the segment needs no name: it goes
        // away with the last detachment, even if this process ends first.
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shared->segment_.shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        shared->segment_.shmaddr = static_cast<char*>(address);
        shared->segment_.readOnly = False;
        x11::ErrorTrap trap(display);
        XShmAttach(display, &shared->segment_);
        bool const attached = !trap.sync();
        shmctl(shared->segment_.shmid, IPC_RMID, nullptr);
        if (!attached)
            return nullptr;
        shared->attached_ = true;
        for (std::size_t band = 0; band < shared->band_count(); ++band) {
            char* const rows = shared->segment_.shmaddr + shared->first_row(band) * shared->bytes_per_line_;
            if (shared->create_image(rows, shared->first_row(band + 1) - shared->first_row(band)) == nullptr)
                return nullptr;
        }
        return shared;
    }

    ~SharedImage() {
        if (attached_) {
            x11::ErrorTrap trap(display_);
            XShmDetach(display_, &segment_);
        }
        if (segment_.shmaddr != nullptr)
            shmdt(segment_.shmaddr);
        for (XImage* image : images_) {
            image->data = nullptr; // not XDestroyImage's to free
            XDestroyImage(image);
        }
    }

    bool fits(Area const& area) const { return width_ == area.width && height_ == area.height; }

    support::Result<session::Screenshot> read(Area const& area, PixelBuffers& buffers) {
        PixelLayout const layout = MIRTEL_TRY(layout_of(*images_.front(), screen_visual(display_)));
        std::shared_ptr<std::vector<std::uint8_t>> pixels = buffers.take(std::size_t{width_} * height_ * 4);
        auto const source = reinterpret_cast<std::uint8_t const*>(segment_.shmaddr);
        x11::ErrorTrap trap(display_);
        MIRTEL_TRY(read_and_convert_in_bands(
            band_count(),
            [&](std::size_t band) -> support::Result<void> {
                // The reply carries any error, so the trap holds it without a round trip of its own.
                Bool const read = XShmGetImage(display_, DefaultRootWindow(display_), images_[band + 1], area.x,
                                               area.y + static_cast<int>(first_row(band)), AllPlanes);
                if (!read || trap.first_error())
                    return std::unexpected(failed_read(display_, trap.first_error()));
                return {};
            },
            [&](std::size_t band) {
                std::size_t const row = first_row(band);
                auto const rows = static_cast<std::uint32_t>(first_row(band + 1) - row);
                // The layout was checked above, so the conversion cannot fail.
                (void)convert_to_rgba(source + row * bytes_per_line_, layout, width_, rows,
                                      pixels->data() + row * width_ * 4);
            }));
        return screenshot_with(std::move(pixels), area);
    }

private:
    SharedImage(::Display* display, unsigned int width, unsigned int height)
        : display_(display), width_(width), height_(height) {}

    // Enough bands that the last one, converted after the whole read, is
    // short; few enough that their round trips stay cheap.
    std::size_t band_count() const { return std::min<std::size_t>(8, height_); }

    std::size_t first_row(std::size_t band) const { return band * height_ / band_count(); }

    XImage* create_image(char* data, std::size_t rows) {
        int const screen = DefaultScreen(display_);
        XImage* const image = XShmCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                                              ZPixmap, data, &segment_, width_, static_cast<unsigned int>(rows));
        if (image != nullptr)
            images_.push_back(image);
        return image;
    }

    ::Display* display_;
    unsigned int width_;
    unsigned int height_;
    std::size_t bytes_per_line_ = 0;
    XShmSegmentInfo segment_{};
    // The whole image first, then one per band.
    std::vector<XImage*> images_;
    bool attached_ = false;
};

support::Result<std::unique_ptr<X11Capture>> X11Capture::open() {
    support::Result<x11::DisplayConnection> display = x11::open_display();
    if (!display)
        return std::unexpected("screen capture: " + display.error());
    return std::unique_ptr<X11Capture>(new X11Capture(std::move(*display)));
}

X11Capture::X11Capture(x11::DisplayConnection display)
    : display_(std::move(display)), buffers_(std::make_shared<PixelBuffers>()) {
    x11::survive_connection_loss(display_.get(), lost_);
    shared_memory_usable_ = XShmQueryExtension(display_.get()) != False;
}

X11Capture::~X11Capture() = default;

support::Result<session::Screenshot> X11Capture::capture() {
    support::Result<session::Screenshot> screenshot = read_primary_monitor();
    if (lost_)
        return std::unexpected(std::string("screen capture: the connection to the X server was lost"));
    return screenshot;
}

support::Result<session::Screenshot> X11Capture::read_primary_monitor() {
    ::Display* const display = display_.get();
    support::Result<x11::Monitor> const primary = x11::primary_monitor(display);
    if (!primary)
        return std::unexpected(primary.error() == "there is no display" ? primary.error()
                                                                        : "screen capture: " + primary.error());
    x11::Monitor const& monitor = *primary;
    std::optional<Area> const area = visible_part(display, monitor);
    if (!area)
        return std::unexpected(std::string("screen capture: the primary monitor lies outside the screen"));
    if (shared_memory_usable_ && !(shared_image_ && shared_image_->fits(*area))) {
        shared_image_.reset();
        shared_image_ = SharedImage::attach(display, area->width, area->height);
        // A server that cannot share memory with this client (a remote one)
        // is read the plain way from now on.
        shared_memory_usable_ = shared_image_ != nullptr;
    }
    if (shared_image_)
        return shared_image_->read(*area, *buffers_);
    return read_without_shared_memory(display, *area, *buffers_);
}

} // namespace mirtel::x11_screen_capturer
