#pragma once

#include "mirtel/configuration/configuration_file.h"
#include "mirtel/support/result.h"

#include <string>

namespace mirtel::settings {

// Saving refused because the shortcut text is not a shortcut; the window
// shows its own text for it, so the parser's message is not kept.
struct InvalidShortcut {
    bool operator==(InvalidShortcut const&) const = default;
};

// What the Preferences and Computer notes pages edit, held in memory until
// Save. Lives on the window's thread.
struct SettingsForm {
    // The shortcut as typed; blank means no shortcut key in the file.
    std::string shortcut;
    std::string computer_notes;
    // language, read_aloud and shortcut_mode are edited here directly;
    // computer_notes_path stays as loaded; shortcut is replaced by the text
    // above on saving.
    configuration::ConfigurationFile file;

    static SettingsForm of_file(configuration::ConfigurationFile file, std::string notes);

    // The file to write: `file` with the shortcut text trimmed and parsed
    // (none when blank). The form itself is left as it is.
    support::Expected<configuration::ConfigurationFile, InvalidShortcut> to_file() const;
};

} // namespace mirtel::settings
