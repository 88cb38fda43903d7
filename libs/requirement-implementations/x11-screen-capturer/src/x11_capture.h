#pragma once

#include "mirtel/session/screenshot.h"
#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/primary_area_watch.h"

#include <memory>
#include <optional>

namespace mirtel::x11_screen_capturer {

class SegmentPool;
struct Area;

// Reads the primary area of the root window through one X connection, in
// one request: the area itself is read once, and again only when the server
// announces a change (x11::PrimaryAreaWatch). With MIT-SHM, when the server
// offers it to this client, the server writes the image straight into
// memory it shares with this process, and a screenshot in the server's
// usual layout keeps that memory as its pixels: nothing is copied or
// converted. Other layouts are converted to RGBA, and without MIT-SHM the
// image comes with the request's reply (XGetImage). Lives on the capturer's
// worker thread.
class X11Capture {
public:
    // Opens the connection that DISPLAY names.
    static support::Result<std::unique_ptr<X11Capture>> open();
    ~X11Capture();
    X11Capture(X11Capture const&) = delete;
    X11Capture& operator=(X11Capture const&) = delete;

    // The primary area as it is when the server reads the image.
    support::Result<session::Screenshot> capture();

    // The server went away; every later capture fails. Open a new one.
    bool lost() const { return lost_; }

private:
    explicit X11Capture(x11::DisplayConnection display);
    support::Result<session::Screenshot> read_primary_area();
    support::Result<session::Screenshot> read_area_as_known();
    support::Result<session::Screenshot> read_shared(Area const& area);

    // Before the connection, which may set it as it closes.
    bool lost_ = false;
    x11::DisplayConnection display_;
    // Made once the connection's loss is in hand: it talks to the server.
    std::optional<x11::PrimaryAreaWatch> area_watch_;
    // Null once the server has refused to share memory with this client
    // (a remote one): it is read the plain way from then on.
    std::shared_ptr<SegmentPool> segments_;
};

} // namespace mirtel::x11_screen_capturer
