#pragma once

#include "mirtel/configuration/configuration_file.h"
#include "mirtel/configuration/language.h"
#include "mirtel/configuration/shortcut.h"
#include "mirtel/support/result.h"

#include <filesystem>
#include <string_view>

namespace mirtel::configuration {

// The configuration the helper runs with: config.toml with every absent key
// resolved to its default.
struct Configuration {
    Language language;
    std::filesystem::path computer_notes_path;
    bool read_aloud;
    Shortcut shortcut;
    ShortcutMode shortcut_mode;

    // From the text of config.toml (the empty text gives every default), or
    // the TOML error text without a path in front.
    static support::Result<Configuration> parse(std::string_view text, std::filesystem::path const& home);
};

} // namespace mirtel::configuration
