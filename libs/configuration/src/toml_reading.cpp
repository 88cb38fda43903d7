// Reading config.toml: toml++ parses the document, then each root key is
// checked in the order it stands in the file, so that the error a user sees
// is the first one in the file (toml++ itself iterates keys alphabetically).

#include "mirtel/configuration/configuration_file.h"

#include "enumeration_texts.h"
#include "toml_depth.h"

#include "mirtel/support/text.h"
#include "mirtel/support/utf8.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace mirtel::configuration {

namespace {

// A failure at a place in the document.
struct Refusal {
    toml::source_region region;
    std::string reason;
};

std::string_view document_line(std::string_view document, std::uint32_t line_number) {
    // toml++ does not count a byte order mark as a character of the first line.
    if (document.starts_with("\xEF\xBB\xBF"))
        document.remove_prefix(3);
    for (std::uint32_t line = 1; line < line_number; ++line) {
        std::size_t const line_feed = document.find('\n');
        if (line_feed == std::string_view::npos)
            return {};
        document.remove_prefix(line_feed + 1);
    }
    std::string_view line = document.substr(0, document.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); position += support::decode_utf8(text, position).length)
        ++count;
    return count;
}

// The offending line as the error text shows it, its control characters
// escaped (a line feed cannot be in it), and where the carets go under it:
// an escape is wider than the character it stands for.
struct ShownLine {
    std::string text;
    std::size_t caret_column; // counted from 1
    std::size_t caret_count;
};

ShownLine shown_line(std::string_view line, std::size_t column, std::size_t caret_count) {
    ShownLine shown{{}, 1, 0};
    std::size_t character = 1;
    for (std::size_t position = 0; position < line.size(); ++character) {
        std::size_t const length = support::decode_utf8(line, position).length;
        std::string const piece = support::with_control_characters_escaped(line.substr(position, length));
        position += length;
        shown.text += piece;
        if (character < column)
            shown.caret_column += character_count(piece);
        else if (character < column + caret_count)
            shown.caret_count += character_count(piece);
    }
    // Under the end of the line, or past it.
    std::size_t const characters = character - 1;
    if (column > characters + 1)
        shown.caret_column += column - characters - 1;
    if (column + caret_count > characters + 1)
        shown.caret_count += column + caret_count - std::max(column, characters + 1);
    return shown;
}

// The error text a user reads: where, the line with carets under the
// offending part, then the reason; each line ends with a line feed.
std::string toml_error_text(std::string_view document, Refusal const& refusal) {
    toml::source_position const begin = refusal.region.begin;
    if (!begin)
        return refusal.reason + "\n";
    std::string const line = support::to_valid_utf8(document_line(document, begin.line));
    // The carets stop at the end of the line (a value may go on below it);
    // one always shows, also under the end of the line or of the document.
    std::size_t const line_characters = character_count(line);
    std::size_t const characters_from_column = line_characters >= begin.column ? line_characters - begin.column + 1 : 0;
    toml::source_position const end = refusal.region.end;
    std::size_t span = characters_from_column;
    if (end.line == begin.line)
        span = end.column > begin.column ? end.column - begin.column : 1;
    std::size_t const caret_count = std::max<std::size_t>(1, std::min(span, characters_from_column));
    ShownLine const shown = shown_line(line, begin.column, caret_count);

    std::string const line_number = std::to_string(begin.line);
    std::string const gutter(line_number.size() + 1, ' ');
    std::string text = "TOML parse error at line " + line_number + ", column " + std::to_string(begin.column) + "\n";
    text += gutter + "|\n";
    text += line_number + " | " + shown.text + "\n";
    text += gutter + "|" + std::string(shown.caret_column, ' ') + std::string(shown.caret_count, '^') + "\n";
    text += refusal.reason + "\n";
    return text;
}

std::string reason_of(toml::parse_error const& error) {
    // toml++ words a repeated key or table as a redefinition.
    if (error.description().find("cannot redefine existing") != std::string_view::npos)
        return "duplicate key";
    return support::with_control_characters_escaped(error.description());
}

std::string floating_point_text(double value) {
    char buffer[64];
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // A whole number still reads as floating point: 1.0, not 1.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

// What was found, for "invalid type: {found}, expected {wanted}".
std::string found_value(toml::node const& value) {
    switch (value.type()) {
    case toml::node_type::string: return "string " + support::quoted(value.as_string()->get());
    case toml::node_type::integer: return "integer `" + std::to_string(value.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
        return "floating point `" + floating_point_text(value.as_floating_point()->get()) + "`";
    case toml::node_type::boolean: return value.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::none: break;
    }
    return "nothing";
}

std::string invalid_type(toml::node const& value, std::string_view wanted) {
    return "invalid type: " + found_value(value) + ", expected " + std::string(wanted);
}

template <class Enumeration, std::size_t count>
support::Expected<Enumeration, std::string> enumeration_of(toml::node const& value,
                                                           support::EnumerationTexts<Enumeration, count> const& texts) {
    toml::value<std::string> const* const text = value.as_string();
    if (text == nullptr) {
        // The table form of an enumeration value is not taken.
        if (value.is_table())
            return std::unexpected(invalid_type(value, "a string"));
        return std::unexpected("wanted string or table");
    }
    if (std::optional<Enumeration> const found = support::value_of(texts, text->get()))
        return *found;
    return std::unexpected("unknown variant `" + support::with_control_characters_escaped(text->get()) +
                           "`, expected " + support::expected_one_of(support::texts_of(texts)));
}

support::Expected<std::string, std::string> string_of(toml::node const& value) {
    if (toml::value<std::string> const* const text = value.as_string())
        return text->get();
    return std::unexpected(invalid_type(value, "a string"));
}

support::Expected<bool, std::string> boolean_of(toml::node const& value) {
    if (toml::value<bool> const* const flag = value.as_boolean())
        return flag->get();
    return std::unexpected(invalid_type(value, "a boolean"));
}

support::Expected<Shortcut, std::string> shortcut_of(toml::node const& value) {
    std::string const text = MIRTEL_TRY(string_of(value));
    return Shortcut::parse(text);
}

// Sets the member from the value, or gives the reason it is refused.
template <class T>
support::Expected<void, std::string> assign(std::optional<T>& member, support::Expected<T, std::string> value) {
    member = MIRTEL_TRY(std::move(value));
    return {};
}

// In declaration order, the order in which the unknown-key message lists them.
constexpr std::array<std::string_view, 5> configuration_keys{"language", "computer_notes_path", "read_aloud",
                                                             "shortcut", "shortcut_mode"};

support::Expected<void, std::string> take_value(ConfigurationFile& file, std::string_view key,
                                                toml::node const& value) {
    if (key == "language")
        return assign(file.language, enumeration_of(value, language_preference_texts));
    if (key == "computer_notes_path")
        return assign(file.computer_notes_path, string_of(value));
    if (key == "read_aloud")
        return assign(file.read_aloud, boolean_of(value));
    if (key == "shortcut")
        return assign(file.shortcut, shortcut_of(value));
    return assign(file.shortcut_mode, enumeration_of(value, shortcut_mode_texts));
}

support::Expected<void, Refusal> take_entry(ConfigurationFile& file, toml::key const& key, toml::node const& value) {
    if (std::ranges::find(configuration_keys, key.str()) == configuration_keys.end())
        return std::unexpected(
            Refusal{key.source(), "unknown field `" + support::with_control_characters_escaped(key.str()) +
                                      "`, expected " + support::expected_one_of(configuration_keys)});
    if (auto taken = take_value(file, key.str(), value); !taken)
        return std::unexpected(Refusal{value.source(), std::move(taken.error())});
    return {};
}

bool stands_before(toml::source_position a, toml::source_position b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

} // namespace

support::Result<ConfigurationFile> ConfigurationFile::parse(std::string_view text) {
    // Checked before toml++ sees the text: it would overflow the stack.
    if (std::optional<TooDeep> const too_deep = too_deep_place(text)) {
        toml::source_position const begin{too_deep->line, too_deep->column};
        toml::source_position const end{too_deep->line, too_deep->column + 1};
        return std::unexpected(toml_error_text(text, Refusal{{begin, end, {}}, too_deep->reason}));
    }
    toml::table document;
    try {
        document = toml::parse(text);
    } catch (toml::parse_error const& error) {
        return std::unexpected(toml_error_text(text, Refusal{error.source(), reason_of(error)}));
    }

    std::vector<std::pair<toml::key const*, toml::node const*>> entries;
    for (auto const& [key, value] : document)
        entries.emplace_back(&key, &value);
    std::ranges::sort(entries, [](auto const& a, auto const& b) {
        return stands_before(a.first->source().begin, b.first->source().begin);
    });

    ConfigurationFile file;
    for (auto const& [key, value] : entries)
        if (auto taken = take_entry(file, *key, *value); !taken)
            return std::unexpected(toml_error_text(text, taken.error()));
    return file;
}

} // namespace mirtel::configuration
