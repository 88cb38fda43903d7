#pragma once

#include "mirtel/configuration/configuration_file.h"
#include "mirtel/configuration/language.h"
#include "mirtel/configuration/shortcut.h"
#include "mirtel/session/command.h"
#include "mirtel/session/published_state.h"
#include "mirtel/session/user_interface_exit.h"
#include "mirtel/support/result.h"

#include <functional>
#include <memory>

namespace mirtel::x11 {
class HelperTray;
class StepArea;
} // namespace mirtel::x11

namespace mirtel::ui_host {

// Runs the helper's user interface on the calling thread, which must be the
// process's main thread: the overlay showing the published state with its
// speech panel, the tray icon with its menu, and the global shortcut. Returns when
// the menu's Quit or Settings item ends it (the session has then been sent
// Cancel), or with the reason it could not start. `at_rest` is called, on
// this thread, each time the helper has faded out and its overlay parked
// with no request under way (not while it is only hidden for a capture):
// what the requirements keep between requests can be let go then. The
// overlay tells `step_area`, when given, where it shows the steps that
// have a target, and the tray tells `helper_tray`, when given, of its icon
// and menu, both for the pointer observer.
support::Result<session::UserInterfaceExit>
run_user_interface(session::PublishedState published, session::CommandSender commands, configuration::Shortcut shortcut,
                   configuration::ShortcutMode shortcut_mode, configuration::Language language,
                   std::function<void()> at_rest = {}, std::shared_ptr<x11::StepArea> step_area = {},
                   std::shared_ptr<x11::HelperTray> helper_tray = nullptr);

} // namespace mirtel::ui_host
