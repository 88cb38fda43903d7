#pragma once

#include "mirtel/session/screenshot.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <mutex>
#include <vector>

namespace mirtel::x11_screen_capturer {

// A segment of memory shared with the X server, sized for one image of
// width × height pixels, with the image that XShmGetImage fills in it.
// Destroying it detaches this process only: the server's side goes with
// detach_from_server() or with the connection.
class SharedSegment {
public:
    // Null when the server cannot attach the segment (a remote server).
    static std::unique_ptr<SharedSegment> attach(::Display* display, unsigned int width, unsigned int height);
    ~SharedSegment();
    SharedSegment(SharedSegment const&) = delete;
    SharedSegment& operator=(SharedSegment const&) = delete;

    // On the connection's thread.
    void detach_from_server(::Display* display);

    bool fits(unsigned int width, unsigned int height) const;
    XImage& image() { return *image_; }
    session::PixelBytes bytes() const;

private:
    SharedSegment() = default;

    XShmSegmentInfo info_{}; // the image points at it: the segment never moves
    XImage* image_ = nullptr;
    bool attached_ = false;
};

// The segments of one connection that no screenshot holds, ready for the
// next capture. A segment handed over to a screenshot comes back when the
// screenshot's last copy is dropped, on whatever thread that happens; the
// server writes into a segment only while it is here, so a screenshot's
// pixels never change. Taking, handing over and closing happen on the
// connection's thread.
class SegmentPool : public std::enable_shared_from_this<SegmentPool> {
public:
    explicit SegmentPool(::Display* display) : display_(display) {}

    // A segment for width × height pixels: one that came back if one fits,
    // else a new one (null if the server cannot attach it). The others that
    // came back are let go, so that at most one waits between captures once
    // the screenshots are dropped.
    std::unique_ptr<SharedSegment> take(unsigned int width, unsigned int height);

    // Back into the pool, from any thread; after close() the segment is
    // freed instead.
    void put_back(std::unique_ptr<SharedSegment> segment);

    // The segment's bytes for a screenshot, which hold the segment until
    // its last copy is dropped.
    std::shared_ptr<session::PixelBytes const> hand_over(std::unique_ptr<SharedSegment> segment);

    // Before the connection closes: lets every waiting segment go; those
    // that screenshots still hold are freed when they come back (the server
    // has let them go with the connection).
    void close();

private:
    ::Display* display_;
    std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::unique_ptr<SharedSegment>> waiting_;
};

} // namespace mirtel::x11_screen_capturer
