#pragma once

#include "mirtel/support/result.h"
#include "mirtel/x11/connection.h"

#include <memory>
#include <string_view>
#include <variant>

namespace mirtel::x11 {

using XWindow = unsigned long;

// A connection of a claim's own, whose loss (the server went away) only sets
// `lost`, so that the claim can still be dropped then.
struct ClaimConnection {
    std::unique_ptr<bool> lost; // on the heap: Xlib keeps a pointer to it
    DisplayConnection display;  // after `lost`, so that it closes first
};

// This process's claim to be the one instance of its kind on a screen: the
// selection "<kind>_S<screen>", owned by a window of a connection of the
// claim's own, as a compositing manager owns _NET_WM_CM_S<screen>. The
// selection goes when the claim is dropped, and also when the process ends
// or replaces its image: the connection is close-on-exec, so neither a
// child nor a new image of this process keeps it. Main thread.
class InstanceClaim {
public:
    InstanceClaim(ClaimConnection connection, XWindow window);

    // Names `window` as the one this instance shows, for another instance
    // of its kind to bring to the front.
    void publish_window(XWindow window);

private:
    ClaimConnection connection_;
    XWindow window_;
};

// The instance that holds a claim, as another process of its kind sees it.
class RunningInstance {
public:
    RunningInstance(ClaimConnection connection, XWindow owner);

    // Brings the window that the instance publishes to the front, as soon
    // as it publishes one, and returns once the instance's claim has gone.
    // The window manager is asked, as a pager asks it (the user asked for
    // the window), where one takes _NET_ACTIVE_WINDOW; without one, the
    // window is raised and given the keyboard here. Fails only when the
    // display goes away, with "the display went away". Call it on the
    // thread that drops the instance: Xlib can close a connection found
    // broken only on the thread that found it so.
    support::Result<void> bring_to_front_until_gone();

private:
    ClaimConnection connection_;
    XWindow owner_; // the claim's window
};

using ClaimOutcome = std::variant<InstanceClaim, RunningInstance>;

// Takes the claim of `kind` (a name that only Mirtel uses, such as
// "_MIRTEL_HELPER") on DISPLAY's default screen, or finds the instance that
// holds it. Of several processes that ask at once, exactly one gets it.
// Fails with open_display()'s text when there is no display.
support::Result<ClaimOutcome> claim_instance(std::string_view kind);

} // namespace mirtel::x11
