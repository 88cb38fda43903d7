#pragma once

#include "mirtel/support/result.h"

#include <functional>
#include <string_view>

namespace mirtel::app {

// The claims a process takes on its display (see x11::claim_instance). The
// helper and the demonstration are of one kind: each shows the tray icon
// and grabs the shortcut, and two would fight over both.
inline constexpr std::string_view helper_kind = "_MIRTEL_HELPER";
inline constexpr std::string_view settings_kind = "_MIRTEL_SETTINGS";

// Runs `mode`, the helper or the demonstration, as the only one on the
// display. When one runs already, `mode` does not run: one line says so and
// the outcome is success, since there is nothing left to do (a session's
// autostart and a start by hand meet often). Without a display `mode` runs
// all the same, and its own start says what is wrong; a display that goes
// while the claim is taken ends the process as the display going. The claim
// lasts until the process ends or replaces its image, so it is kept while
// the restart after the settings window waits. It is kept on a thread of
// its own: should another program take it, one line says so, once, and the
// claim is taken back when it is free again.
support::Result<void> as_the_only_helper(std::function<support::Result<void>()> const& mode);

} // namespace mirtel::app
