#include "x11_capture.h"

#include "pixel_conversion.h"

#include "mirtel/primary_display/x11_primary_monitor.h"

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

support::Result<session::Screenshot> screenshot_of(XImage const& image, Visual const& visual) {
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
    auto const width = static_cast<std::uint32_t>(image.width);
    auto const height = static_cast<std::uint32_t>(image.height);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t{width} * height * 4);
    support::Result<void> const converted =
        convert_to_rgba(reinterpret_cast<std::uint8_t const*>(image.data), layout, width, height, pixels->data());
    if (!converted)
        return std::unexpected("screen capture: " + converted.error());
    return session::Screenshot{.pixels = std::move(pixels), .width = width, .height = height, .scale_factor = 1.0};
}

// XGetImage allocates a fresh image for each read.
support::Result<session::Screenshot> read_without_shared_memory(::Display* display, Area const& area) {
    x11::ErrorTrap trap(display);
    XImage* const image =
        XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    std::optional<x11::ProtocolError> const error = trap.sync();
    if (image == nullptr || error) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::unexpected(failed_read(display, error));
    }
    support::Result<session::Screenshot> screenshot =
        screenshot_of(*image, *DefaultVisual(display, DefaultScreen(display)));
    XDestroyImage(image);
    return screenshot;
}

} // namespace

// An image whose pixels lie in a segment shared with the X server.
class SharedImage {
public:
    static std::unique_ptr<SharedImage> attach(::Display* display, unsigned int width, unsigned int height) {
        int const screen = DefaultScreen(display);
        auto shared = std::unique_ptr<SharedImage>(new SharedImage(display));
        shared->image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                         ZPixmap, nullptr, &shared->segment_, width, height);
        if (shared->image_ == nullptr)
            return nullptr;
        std::size_t const size = static_cast<std::size_t>(shared->image_->bytes_per_line) * height;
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
        shared->segment_.shmaddr = shared->image_->data = static_cast<char*>(address);
        shared->segment_.readOnly = False;
        x11::ErrorTrap trap(display);
        XShmAttach(display, &shared->segment_);
        bool const attached = !trap.sync();
        shmctl(shared->segment_.shmid, IPC_RMID, nullptr);
        if (!attached)
            return nullptr;
        shared->attached_ = true;
        return shared;
    }

    ~SharedImage() {
        if (attached_) {
            x11::ErrorTrap trap(display_);
            XShmDetach(display_, &segment_);
        }
        if (segment_.shmaddr != nullptr)
            shmdt(segment_.shmaddr);
        if (image_ != nullptr) {
            image_->data = nullptr; // not XDestroyImage's to free
            XDestroyImage(image_);
        }
    }

    bool fits(Area const& area) const {
        return static_cast<unsigned int>(image_->width) == area.width &&
               static_cast<unsigned int>(image_->height) == area.height;
    }

    support::Result<session::Screenshot> read(Area const& area) {
        x11::ErrorTrap trap(display_);
        Bool const read = XShmGetImage(display_, DefaultRootWindow(display_), image_, area.x, area.y, AllPlanes);
        std::optional<x11::ProtocolError> const error = trap.sync();
        if (!read || error)
            return std::unexpected(failed_read(display_, error));
        return screenshot_of(*image_, *DefaultVisual(display_, DefaultScreen(display_)));
    }

private:
    explicit SharedImage(::Display* display) : display_(display) {}

    ::Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

support::Result<std::unique_ptr<X11Capture>> X11Capture::open() {
    support::Result<x11::DisplayConnection> display = x11::open_display();
    if (!display)
        return std::unexpected("screen capture: " + display.error());
    return std::unique_ptr<X11Capture>(new X11Capture(std::move(*display)));
}

X11Capture::X11Capture(x11::DisplayConnection display) : display_(std::move(display)) {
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
    x11::Monitor const monitor = MIRTEL_TRY(primary_display::x11_primary_monitor(display));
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
        return shared_image_->read(*area);
    return read_without_shared_memory(display, *area);
}

} // namespace mirtel::x11_screen_capturer
