#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirtel::support {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t scalar);

// The text without the White_Space characters at both ends; inner ones stay.
// Ill-formed UTF-8 at an end is not white space and stops the trimming.
std::string_view trim_white_space(std::string_view text);

// The text without White_Space at both ends, or nothing when nothing is left.
std::optional<std::string_view> non_empty(std::string_view text);

// A value the user gave, as messages quote it: in double quotes, with
// backslash escapes for double quotes, backslashes, control characters
// (\n, \r, \t, \0, others as \u{7f}) and Unicode's bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C, as
// \u{202e}); bytes that are not UTF-8 as \xff.
std::string quoted(std::string_view text);

// Outside text inside a message that has no quotes of its own (a line of a
// file, a name between backquotes, a path, a library's words): its control
// characters (a line feed too), bidirectional controls and bytes that are
// not UTF-8 escaped as quoted() escapes them, so that none reaches a
// terminal and none can start a line of its own; double quotes and
// backslashes stay as they are. Every outside value goes into a message
// through this or quoted(): the line breaks left in a message are its own.
std::string with_control_characters_escaped(std::string_view text);

// A path inside a message: as the system gives it, escaped as
// with_control_characters_escaped() escapes outside text (a path holds what
// the user, HOME or config.toml put in it).
std::string path_text(std::filesystem::path const& path);

// The texts a reader would have taken, as its messages list them after
// "expected ": "`a`", "`a` or `b`", or "one of `a`, `b`, `c`".
std::string expected_one_of(std::span<std::string_view const> texts);

} // namespace mirtel::support
