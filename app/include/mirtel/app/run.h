#pragma once

#include "mirtel/configuration/configuration.h"
#include "mirtel/configuration/language.h"
#include "mirtel/configuration/shortcut.h"
#include "mirtel/session/session.h"
#include "mirtel/support/result.h"
#include "mirtel/x11/helper_tray.h"
#include "mirtel/x11/step_area.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirtel::app {

// How this process was started, for the restart after the settings window.
struct Invocation {
    std::string program_name;
    std::vector<std::string> arguments; // after the program name
};

// One helper run on the main thread: the session on a thread of its own, the
// user interface here. Quit ends it; Settings runs the settings window, then
// replaces this process with a new run of the same invocation (so it only
// returns on failure). The tray tells `helper_tray` of its icon and menu,
// and the overlay tells `step_area` where it shows steps, for the pointer
// observer among the requirements that shares both. `at_rest` lets go of
// what the requirements keep between requests, each time the helper comes
// to rest.
support::Result<void> run(session::Requirements requirements, configuration::Language language,
                          std::string computer_notes, configuration::Shortcut shortcut,
                          configuration::ShortcutMode shortcut_mode, Invocation const& invocation,
                          std::shared_ptr<x11::HelperTray> helper_tray, std::shared_ptr<x11::StepArea> step_area,
                          std::function<void()> at_rest = {});

// The demonstration: the real overlay, the real pointer and display, and a
// scripted session in Italian started with F12 held down.
support::Result<void> run_demonstration(Invocation const& invocation);

} // namespace mirtel::app
