#pragma once

#include "mirtel/support/result.h"
#include "mirtel/support/unique_fd.h"
#include "mirtel/x11/connection.h"
#include "mirtel/x11/window_properties.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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
// child nor a new image of this process keeps it. Lives on one thread at a
// time: the main thread, or the keeper's (keep_claim).
class InstanceClaim {
public:
    // `owner_change` is the event type of XFixes' news of the selection's
    // owner, asked for when the claim was taken; none without XFixes.
    InstanceClaim(ClaimConnection connection, XWindow window, std::string selection, XAtom selection_atom,
                  std::optional<int> owner_change);

    // Names `window` as the one this instance shows, for another instance
    // of its kind to bring to the front.
    void publish_window(XWindow window);

    // Holds the claim until `stop` (a descriptor) can be read, reading the
    // claim's events: the first time another X client takes the selection
    // (any client may), `taken` is told the selection's name; whenever the
    // selection is free again, the claim is taken back, so that a second
    // instance started after the other client let go still finds this one.
    // The display's going only ends the reading: the instance's own
    // connections report it. Sends no request until the selection changes
    // hands, so that it never races the requests of the mode's start. The
    // thread that calls this is the connection's one user from then on and
    // must drop the claim: Xlib can close a connection found broken only on
    // the thread that found it so.
    void keep_until(int stop, std::function<void(std::string const& selection)> const& taken);

private:
    ClaimConnection connection_;
    XWindow window_;
    std::string selection_;
    XAtom selection_atom_;
    std::optional<int> owner_change_;
};

// A claim kept by InstanceClaim::keep_until on a thread of its own, until
// this is dropped; built and dropped on one thread (the main thread).
class ClaimKeeper {
public:
    ClaimKeeper(support::UniqueFd stop, std::thread keeper);
    ClaimKeeper(ClaimKeeper&&) = default;
    ClaimKeeper& operator=(ClaimKeeper&&) = delete;
    // Wakes the keeper, which drops the claim, and waits for it.
    ~ClaimKeeper();

private:
    support::UniqueFd stop_;
    std::thread keeper_;
};

// Starts keeping `claim` as keep_until says. Fails only when the system has
// no descriptor or thread to spare, and the claim is dropped then.
support::Result<ClaimKeeper> keep_claim(InstanceClaim claim, std::function<void(std::string const& selection)> taken);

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
