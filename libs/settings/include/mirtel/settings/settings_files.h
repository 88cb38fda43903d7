#pragma once

#include "mirtel/settings/settings_form.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace mirtel::settings {

namespace save_outcome {
// config.toml and the computer-notes file were written.
struct Saved {
    bool operator==(Saved const&) const = default;
};
// The shortcut text is not a shortcut; nothing was written.
struct InvalidShortcut {
    bool operator==(InvalidShortcut const&) const = default;
};
// Writing one of the two files failed; `text` names its path (English).
struct WriteFailed {
    std::string text;

    bool operator==(WriteFailed const&) const = default;
};
} // namespace save_outcome

using SaveOutcome = std::variant<save_outcome::Saved, save_outcome::InvalidShortcut, save_outcome::WriteFailed>;

// The two files behind the Preferences and Computer notes pages, config.toml
// and the computer-notes file it names, with the form that edits them. Lives
// on the window's thread; loading and saving block it (they are small files).
class SettingsFiles {
public:
    // Reads config.toml under `home`, then the notes file it names. A file
    // that exists but cannot be read gives a "mirtel: the settings: " line
    // on standard error and load_failed(). What could be read is kept: a
    // configuration read before the notes failed stays in the form.
    static SettingsFiles load(std::filesystem::path home);

    // Writes config.toml (mode 0600), then the notes (a new file gets 0666
    // less the umask; an existing one keeps its mode). A notes file that
    // could not be read when the files were loaded is never replaced: its
    // contents were never shown, so writing would destroy them.
    SaveOutcome save();

    SettingsForm form;

    bool load_failed() const { return load_failed_; }
    // None until the first save, then the outcome of the latest one.
    std::optional<SaveOutcome> const& last_save() const { return last_save_; }
    std::filesystem::path const& configuration_file() const { return configuration_file_; }

private:
    SettingsFiles(std::filesystem::path home, std::filesystem::path configuration_file);

    support::Result<void> write_notes(std::filesystem::path const& path) const;

    std::filesystem::path home_;
    std::filesystem::path configuration_file_;
    bool load_failed_ = false;
    std::optional<std::filesystem::path> unreadable_notes_;
    std::optional<SaveOutcome> last_save_;
};

} // namespace mirtel::settings
