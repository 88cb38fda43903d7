#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/configuration/shortcut.h"
#include "mirtel/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::configuration {

// How config.toml chooses the language ("auto", "it", "en", "lt").
enum class LanguagePreference : std::uint8_t {
    Auto, // follow the system locale
    It,
    En,
    Lt,
};

// How the shortcut drives listening ("push_to_talk", "press").
enum class ShortcutMode : std::uint8_t {
    PushToTalk, // held while speaking: press starts, release finishes
    Press,      // a press starts, the next press while listening finishes
};

// The contents of config.toml: five optional keys in one flat table, absent
// meaning that the key is not in the file. The members are declared in the
// order the file lists them. Runs on the caller's thread and keeps nothing
// between calls.
struct ConfigurationFile {
    std::optional<LanguagePreference> language = std::nullopt;
    std::optional<std::string> computer_notes_path = std::nullopt; // as written: may hold blanks or begin with "~/"
    std::optional<bool> read_aloud = std::nullopt;
    std::optional<Shortcut> shortcut = std::nullopt;
    std::optional<ShortcutMode> shortcut_mode = std::nullopt;

    // Every key absent when the file does not exist. Other failures give the
    // path, ": " and the reason (the TOML error text for a refused content).
    static support::Result<ConfigurationFile> load(std::filesystem::path const& path);

    // The record from a TOML document, or the TOML error text: a line and
    // column, the offending line with carets under the offending part, and
    // the reason, each line ending in a line feed. No key is taken from a
    // document that fails.
    static support::Result<ConfigurationFile> parse(std::string_view text);

    // One "key = value" line per present key, in declaration order.
    // Fails only for a notes path that is not valid UTF-8.
    support::Result<std::string> to_text() const;

    // Replaces the file (or, through a symbolic link, the file it points to)
    // with to_text() as a whole, mode 0600, creating missing directories. On
    // failure the previous file is left as it was and the error is the path,
    // ": " and the system's description.
    support::Result<void> save(std::filesystem::path const& path) const;

    // The language to run in: the preference, or the system locale (asked
    // afresh on each call) when it is automatic or absent.
    Language effective_language() const;

    // The notes path trimmed, with a leading "~/" taken from `home`; blank or
    // absent gives <home>/.config/mirtel/computer-notes.md.
    std::filesystem::path effective_computer_notes_path(std::filesystem::path const& home) const;

    bool operator==(ConfigurationFile const&) const = default;
};

} // namespace mirtel::configuration
