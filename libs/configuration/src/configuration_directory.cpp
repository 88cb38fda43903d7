/*
 * Joins fixed names onto a home directory to give the paths of the program's files; nothing here
 * touches the disk, so the directory and files may not exist.
 */
#include "mirtel/configuration/configuration_directory.h"

namespace mirtel::configuration {

ConfigurationDirectory ConfigurationDirectory::of_home(std::filesystem::path const& home) {
    return ConfigurationDirectory{.path = home / ".config" / "mirtel"};
}

std::filesystem::path ConfigurationDirectory::configuration_file() const {
    return path / "config.toml";
}

std::filesystem::path ConfigurationDirectory::account_file() const {
    return path / "account.json";
}

} // namespace mirtel::configuration
