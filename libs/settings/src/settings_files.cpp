#include "settings_files.h"

#include "mirtel/configuration/configuration_directory.h"
#include "mirtel/support/file_access.h"
#include "mirtel/support/os_error.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/support/text.h"

#include <utility>

namespace mirtel::settings {

namespace {

void report_load_failure(std::string_view message) {
    support::write_diagnostic("the settings: " + std::string(message));
}

// The notes text; empty when the file does not exist.
support::Expected<std::string, UnreadableNotes> read_notes(std::filesystem::path const& path) {
    support::Expected<std::string, std::error_code> contents = support::read_whole_text(path);
    if (!contents) {
        if (contents.error() == std::errc::no_such_file_or_directory)
            return std::string();
        return std::unexpected(UnreadableNotes{path, support::os_error_text(contents.error())});
    }
    return std::move(*contents);
}

} // namespace

SettingsFiles::SettingsFiles(std::filesystem::path home, std::filesystem::path configuration_file)
    : home_(std::move(home)), configuration_file_(std::move(configuration_file)) {}

SettingsFiles SettingsFiles::load(std::filesystem::path home) {
    std::filesystem::path configuration_file =
        configuration::ConfigurationDirectory::of_home(home).configuration_file();
    SettingsFiles files(std::move(home), std::move(configuration_file));

    support::Result<configuration::ConfigurationFile> file =
        configuration::ConfigurationFile::load(files.configuration_file_);
    if (!file) {
        report_load_failure(file.error());
        files.load_failed_ = true;
        file = configuration::ConfigurationFile{};
    }
    // With an unreadable config.toml the form starts empty, so a save writes
    // the default notes path: read that one, so that it is not emptied.
    std::filesystem::path const notes_path = file->effective_computer_notes_path(files.home_);
    support::Expected<std::string, UnreadableNotes> notes = read_notes(notes_path);
    if (!notes) {
        report_load_failure(support::path_text(notes_path) + ": " + notes.error().reason);
        files.unreadable_notes_ = std::move(notes.error());
        notes = std::string();
    }
    files.form = SettingsForm::of_file(std::move(*file), std::move(*notes));
    return files;
}

SaveOutcome SettingsFiles::save() {
    last_save_ = [&]() -> SaveOutcome {
        support::Expected<configuration::ConfigurationFile, InvalidShortcut> const file = form.to_file();
        if (!file)
            return save_outcome::InvalidShortcut{};
        if (support::Result<void> saved = file->save(configuration_file_); !saved)
            return save_outcome::WriteFailed{saved.error()};
        std::filesystem::path const notes_path = file->effective_computer_notes_path(home_);
        if (unreadable_notes_ && unreadable_notes_->path == notes_path)
            return save_outcome::Saved{};
        if (support::Result<void> written = write_notes(notes_path); !written)
            return save_outcome::WriteFailed{support::path_text(notes_path) + ": " + written.error()};
        return save_outcome::Saved{};
    }();
    return *last_save_;
}

support::Result<void> SettingsFiles::write_notes(std::filesystem::path const& path) const {
    // Whole or not at all: written beside the notes and renamed over them, so
    // that a full disk leaves the old notes as they were rather than cut
    // short. The user may have made the file: it keeps its mode, and a
    // symbolic link keeps pointing at it; a second hard link to it keeps the
    // old text, the price of never tearing it.
    if (auto replaced = support::replace_file_keeping_mode(path, form.computer_notes); !replaced)
        return std::unexpected(support::os_error_text(replaced.error()));
    return {};
}

} // namespace mirtel::settings
