#pragma once

#include <string_view>

namespace mirtel::support {

// Writes `line` and a line break to standard error in one write, so lines
// from several threads do not interleave. Never fails: a line that cannot be
// written is dropped.
void write_standard_error_line(std::string_view line);

// A diagnostic line: "mirtel: ", the message and a line break, in one write.
// Messages pass on outside text (a path, a line of a file, a library's
// words), so their control characters and bidirectional controls are
// escaped as quoted() escapes them, but for the line breaks of a message of
// several lines: an escape sequence, a bell or a reordering in a file never
// reaches the terminal. A line feed of an outside value cannot be told from
// the message's own here: the message escapes it where it puts the value in
// (with_control_characters_escaped or quoted).
void write_diagnostic(std::string_view message);

} // namespace mirtel::support
