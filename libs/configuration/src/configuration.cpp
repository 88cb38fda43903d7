/*
 * Turns config.toml text into a complete Configuration: an entry the file leaves out gets its
 * default here or from the effective_ methods, while text that does not parse returns the error
 * instead.
 */
#include "mirtel/configuration/configuration.h"

namespace mirtel::configuration {

support::Result<Configuration> Configuration::parse(std::string_view text, std::filesystem::path const& home) {
    ConfigurationFile const file = MIRTEL_TRY(ConfigurationFile::parse(text));
    return Configuration{
        .language = file.effective_language(),
        .computer_notes_path = file.effective_computer_notes_path(home),
        .read_aloud = file.read_aloud.value_or(true),
        .shortcut = file.shortcut.value_or(default_shortcut),
        .shortcut_mode = file.shortcut_mode.value_or(ShortcutMode::PushToTalk),
    };
}

} // namespace mirtel::configuration
