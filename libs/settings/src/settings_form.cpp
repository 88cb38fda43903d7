/*
 * Turns a loaded configuration and its notes into editable text and back, parsing the shortcut
 * only on the way back.
 */
#include "settings_form.h"

#include "mirtel/support/text.h"

#include <utility>

namespace mirtel::settings {

SettingsForm SettingsForm::of_file(configuration::ConfigurationFile file, std::string notes) {
    // Taken before `file` is moved into the form below.
    std::string shortcut = file.shortcut ? file.shortcut->to_string() : std::string();
    return {.shortcut = std::move(shortcut), .computer_notes = std::move(notes), .file = std::move(file)};
}

support::Expected<configuration::ConfigurationFile, InvalidShortcut> SettingsForm::to_file() const {
    configuration::ConfigurationFile result = file;
    // Cleared first, so that blank text drops the shortcut the file was loaded with.
    result.shortcut.reset();
    if (std::optional<std::string_view> const text = support::non_empty(shortcut)) {
        support::Result<configuration::Shortcut> parsed = configuration::Shortcut::parse(*text);
        if (!parsed)
            return std::unexpected(InvalidShortcut{});
        result.shortcut = *parsed;
    }
    return result;
}

} // namespace mirtel::settings
