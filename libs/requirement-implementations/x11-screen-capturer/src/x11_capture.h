#pragma once

#include "mirtel/session/screenshot.h"
#include "mirtel/support/result.h"
#include "mirtel/x11/display.h"

#include <memory>

namespace mirtel::x11_screen_capturer {

class PixelBuffers;
class SharedImage;

// Reads the primary monitor's part of the root window through one X
// connection, with MIT-SHM when the server offers it to this client (a
// shared segment kept from one capture to the next while the monitor's size
// stays), else with XGetImage. Lives on the capturer's worker thread.
class X11Capture {
public:
    // Opens the connection that DISPLAY names.
    static support::Result<std::unique_ptr<X11Capture>> open();
    ~X11Capture();
    X11Capture(X11Capture const&) = delete;
    X11Capture& operator=(X11Capture const&) = delete;

    // The primary monitor as it is now, converted to RGBA with alpha 255.
    support::Result<session::Screenshot> capture();

    // The server went away; every later capture fails. Open a new one.
    bool lost() const { return lost_; }

private:
    explicit X11Capture(x11::DisplayConnection display);
    support::Result<session::Screenshot> read_primary_monitor();

    // Before the connection, which may set it as it closes.
    bool lost_ = false;
    x11::DisplayConnection display_;
    bool shared_memory_usable_ = false;
    std::unique_ptr<SharedImage> shared_image_;
    std::shared_ptr<PixelBuffers> buffers_;
};

} // namespace mirtel::x11_screen_capturer
