#pragma once

#include <filesystem>

namespace mirtel::configuration {

// The per-user configuration directory, <home>/.config/mirtel. Naming its
// files touches nothing on disk.
struct ConfigurationDirectory {
    std::filesystem::path path;

    static ConfigurationDirectory of_home(std::filesystem::path const& home);

    // <home>/.config/mirtel/config.toml
    std::filesystem::path configuration_file() const;
    // <home>/.config/mirtel/account.json, the signed-in account
    std::filesystem::path account_file() const;
};

} // namespace mirtel::configuration
