/*
 * Carries a ConfigurationFile between memory and disk and works out the values that need more than
 * a plain default. Each entry is optional: one that is unset is left out of the written text, so
 * it is still unset after the next load. Loading hands the text to parse and puts the path before
 * its error; saving builds the whole text first and then replaces the file. The effective_ methods
 * fall back on the locale and on the configuration directory.
 */
#include "mirtel/configuration/configuration_file.h"

#include "enumeration_texts.h"
#include "mirtel/support/file_access.h"
#include "mirtel/support/os_error.h"
#include "mirtel/support/text.h"

#include "mirtel/configuration/configuration_directory.h"
#include "mirtel/support/utf8.h"

namespace mirtel::configuration {

namespace {

// Private to its owner, like account.json beside it.
constexpr mode_t configuration_file_mode = 0600;

// A TOML basic string. Every control character is escaped (TOML allows only
// a raw tab), so that whatever text the record holds reads back the same.
std::string toml_basic_string(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char const c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            // Char may be signed, and then a UTF-8 byte such as 0xC3 would be negative and pass
            // the test below 0x20. As unsigned it goes through unchanged.
            auto const byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u00";
                out += hex_digits[byte >> 4];
                out += hex_digits[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void append_line(std::string& text, std::string_view key, std::string_view value) {
    text += key;
    text += " = ";
    text += value;
    text += '\n';
}

} // namespace

support::Result<std::string> ConfigurationFile::to_text() const {
    std::string text;
    if (language)
        append_line(text, "language", toml_basic_string(text_of(language_preference_texts, *language)));
    if (computer_notes_path) {
        // The quoting copies bytes from 0x80 up as they are, and TOML must be UTF-8, so a bad path
        // is refused here rather than written into a file that could not be read back.
        if (!support::is_valid_utf8(*computer_notes_path))
            return std::unexpected("computer_notes_path is not valid UTF-8");
        append_line(text, "computer_notes_path", toml_basic_string(*computer_notes_path));
    }
    if (read_aloud)
        append_line(text, "read_aloud", *read_aloud ? "true" : "false");
    if (shortcut)
        append_line(text, "shortcut", toml_basic_string(shortcut->to_string()));
    if (shortcut_mode)
        append_line(text, "shortcut_mode", toml_basic_string(text_of(shortcut_mode_texts, *shortcut_mode)));
    return text;
}

support::Result<ConfigurationFile> ConfigurationFile::load(std::filesystem::path const& path) {
    support::Expected<std::string, std::error_code> const contents = support::read_whole_text(path);
    if (!contents) {
        // A missing file counts as one with nothing set, so defaults apply; any other read error
        // is reported.
        if (contents.error() == std::errc::no_such_file_or_directory)
            return ConfigurationFile{};
        return std::unexpected(support::path_text(path) + ": " + support::os_error_text(contents.error()));
    }
    support::Result<ConfigurationFile> file = parse(*contents);
    if (!file)
        return std::unexpected(support::path_text(path) + ": " + file.error());
    return file;
}

support::Result<void> ConfigurationFile::save(std::filesystem::path const& path) const {
    // A failure here returns before replace_file is called, so the existing file keeps its
    // contents.
    std::string const text = MIRTEL_TRY(to_text());
    if (auto replaced = support::replace_file(path, text, configuration_file_mode); !replaced)
        return std::unexpected(support::path_text(path) + ": " + support::os_error_text(replaced.error()));
    return {};
}

Language ConfigurationFile::effective_language() const {
    // An unset language is treated as Auto, which leaves the switch and asks the locale.
    switch (language.value_or(LanguagePreference::Auto)) {
    case LanguagePreference::It: return Language::Italian;
    case LanguagePreference::En: return Language::English;
    case LanguagePreference::Lt: return Language::Lithuanian;
    case LanguagePreference::Auto: break;
    }
    return language_of_locale(system_locale());
}

std::filesystem::path ConfigurationFile::effective_computer_notes_path(std::filesystem::path const& home) const {
    if (computer_notes_path) {
        if (std::optional<std::string_view> const text = support::non_empty(*computer_notes_path)) {
            // With home /home/user, "~/notes.md" gives /home/user/notes.md. A lone "~" or
            // "~name/x" is not expanded and stays a literal path.
            if (text->starts_with("~/")) {
                std::string_view const rest = text->substr(2);
                // Joining an empty rest would add a trailing separator, so "~/" gives home itself.
                return rest.empty() ? home : home / rest;
            }
            return std::filesystem::path(*text);
        }
    }
    return ConfigurationDirectory::of_home(home).path / "computer-notes.md";
}

} // namespace mirtel::configuration
