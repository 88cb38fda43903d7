#pragma once

#include "mirtel/settings/cloud_account.h"
#include "mirtel/support/result.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace mirtel::settings {

// Given the X11 id of the settings window as soon as it is made.
using WindowMade = std::function<void(unsigned long x11_window)>;

// Runs the settings window on the calling thread (the main thread) until the
// user closes it: the account, preferences and computer-notes pages over the
// files under `home` and over `account`. Fails, with the windowing system's
// own text, only when the window cannot be made or drawn.
support::Result<void> run_settings_window(std::filesystem::path const& home, std::shared_ptr<CloudAccount> account,
                                          WindowMade const& window_made = {});

} // namespace mirtel::settings
