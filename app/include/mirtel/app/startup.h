#pragma once

#include "mirtel/app/run.h"
#include "mirtel/cloud_client/cloud_client.h"
#include "mirtel/configuration/configuration.h"
#include "mirtel/session/session.h"
#include "mirtel/support/result.h"
#include "mirtel/x11/helper_tray.h"
#include "mirtel/x11/step_area.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirtel::app {

// HOME as a path; an empty HOME counts as unset, so that no file is ever
// looked for relative to the working directory. Fails with "HOME is not set".
support::Result<std::filesystem::path> home();

// The cloud client for the account under `home`, with the base URLs from the
// environment (whose error is the reason).
support::Result<std::shared_ptr<cloud_client::CloudClient>> cloud_client_of(std::filesystem::path const& home);

// True when the user must sign in before the helper can run. A check that
// fails for another reason is written to standard error and lets the helper
// start.
bool needs_sign_in(cloud_client::CloudClient& client);

// What a helper run reads when it starts: config.toml under `home`, every
// setting resolved, and the computer notes it names.
struct HelperSettings {
    configuration::Configuration configuration;
    std::string computer_notes;
};

// A config.toml that is missing, cannot be read or is not UTF-8 text gives
// every setting its default; such a notes file gives empty notes. Only a
// config.toml that does not parse fails: its path, ": " and the parse error.
support::Result<HelperSettings> helper_settings(std::filesystem::path const& home);

// The requirements of a helper run over one shared cloud client, what lets
// go of what they keep between requests (the screen capture's connection
// and memory) once the helper is at rest, and what their pointer observer
// shares with the user interface: the tray's icon and menu, and the area
// the overlay shows its steps in, which the observer counts from.
struct HelperRequirements {
    session::Requirements requirements;
    std::function<void()> at_rest;
    std::shared_ptr<x11::HelperTray> helper_tray;
    std::shared_ptr<x11::StepArea> step_area;
};
session::RequirementResult<HelperRequirements> real_requirements(configuration::Configuration const& configuration,
                                                                 std::shared_ptr<cloud_client::CloudClient> client);

// `mirtel --settings`: the settings window, until it closes. One is open on
// a display at a time: where one is open already, that one is brought to
// the front instead (one line says so), and this process ends when it
// closes.
support::Result<void> run_settings_mode();

// `mirtel`: the account check (the settings window first when no account is
// signed in), the configuration and the notes, then a helper run.
support::Result<void> run_helper_mode(Invocation const& invocation);

} // namespace mirtel::app
