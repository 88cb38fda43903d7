#pragma once

#include "settings_form.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace mirtel::settings {

namespace save_outcome {
// config.toml and the computer-notes file were written (the notes file not
// when it could not be read, since it is left as it is).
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

// A computer-notes file that exists but could not be read when the settings
// opened (a directory, not UTF-8 text, a FIFO, over 1 MiB).
struct UnreadableNotes {
    std::filesystem::path path;
    std::string reason; // the system's description (English)

    bool operator==(UnreadableNotes const&) const = default;
};

// The two files behind the Preferences and Computer notes pages, config.toml
// and the computer-notes file it names, with the form that edits them. Lives
// on the window's thread; loading and saving block it (they are small files).
class SettingsFiles {
public:
    // Reads config.toml under `home`, then the notes file it names. A file
    // that exists but cannot be read gives a "mirtel: the settings: " line
    // on standard error: config.toml gives load_failed() and an empty form,
    // the notes give unreadable_notes() and empty notes, and what could be
    // read is kept.
    static SettingsFiles load(std::filesystem::path home);

    // Writes config.toml (mode 0600), then the notes (a new file gets 0666
    // less the umask; an existing one keeps its mode). Notes that could not
    // be read when the files were loaded are left as they are, and the save
    // is complete without them: their contents were never shown, so writing
    // would destroy them.
    SaveOutcome save();

    SettingsForm form;

    // config.toml could not be read: the form started empty, and saving
    // replaces the file.
    bool load_failed() const { return load_failed_; }
    // The notes file that could not be read, which stays as it is; the
    // form's notes are empty and not to be edited.
    std::optional<UnreadableNotes> const& unreadable_notes() const { return unreadable_notes_; }
    // None until the first save, then the outcome of the latest one.
    std::optional<SaveOutcome> const& last_save() const { return last_save_; }
    std::filesystem::path const& configuration_file() const { return configuration_file_; }

private:
    SettingsFiles(std::filesystem::path home, std::filesystem::path configuration_file);

    support::Result<void> write_notes(std::filesystem::path const& path) const;

    std::filesystem::path home_;
    std::filesystem::path configuration_file_;
    bool load_failed_ = false;
    std::optional<UnreadableNotes> unreadable_notes_;
    std::optional<SaveOutcome> last_save_;
};

} // namespace mirtel::settings
