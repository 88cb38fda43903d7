#pragma once

#include "mirtel/session/requirement_interfaces.h"

#include <chrono>
#include <functional>
#include <memory>

namespace mirtel::x11_screen_capturer {

struct WorkerSlot;

// Captures the primary area (x11::primary_area) of the X root window, as it
// is when the server reads the image: the area is read once per connection
// and again only when the server announces a change. The X work runs on a
// worker thread with its own connection, which lives as long as the
// capturer, so that a server that stops answering costs the caller at most
// the time limit: the worker is then given up (it ends whenever Xlib
// returns) and the next capture starts a fresh one. Made on the main thread;
// from then on called only on the session thread.
class X11ScreenCapturer final : public session::ScreenCapturer {
public:
    static constexpr std::chrono::milliseconds default_time_limit{10'000};

    explicit X11ScreenCapturer(std::chrono::milliseconds time_limit = default_time_limit);
    ~X11ScreenCapturer() override;
    X11ScreenCapturer(X11ScreenCapturer const&) = delete;
    X11ScreenCapturer& operator=(X11ScreenCapturer const&) = delete;

    // Pixels of the primary area, scale factor 1 (X11 counts in pixels).
    // A screen in the X server's usual layout (depth 24 in 32-bit pixels,
    // nearly every one) is handed over in that layout (PixelOrder::Bgrx), in
    // memory the server wrote it into; any other is converted to RGBA with
    // alpha 255.
    session::RequirementResult<session::Screenshot> capture() override;

    // X11 cannot leave this program's own windows out of a capture.
    bool shows_helper() override { return true; }

    // What lets go of everything the capturer keeps for the next capture:
    // the worker's connection and with it the memory shared with the server,
    // one screen's worth or more (8 MB at 1920 × 1080, 133 MB at 7680 ×
    // 4320). Memory that a screenshot still holds goes when the screenshot
    // does. The next capture sets everything up again, at the cost of a new
    // connection and of fresh memory the server writes into. Callable from
    // any thread, also once the capturer is gone; it returns at once, and
    // the worker lets go as soon as it is free.
    std::function<void()> releaser() const;

private:
    std::chrono::milliseconds time_limit_;
    std::shared_ptr<WorkerSlot> worker_;
};

} // namespace mirtel::x11_screen_capturer
