#pragma once

#include <string_view>

namespace mirtel::support {

// Writes `line` and a line break to standard error in one write, so lines
// from several threads do not interleave. Never fails: a line that cannot be
// written is dropped.
void write_standard_error_line(std::string_view line);

// A diagnostic line: "mirtel: ", the message and a line break, in one write.
// Messages pass on outside text (a path, a line of a file, a library's
// words), so their control characters are escaped as quoted() escapes them,
// but for the line breaks of a message of several lines: an escape sequence
// or a bell in a file never reaches the terminal.
void write_diagnostic(std::string_view message);

} // namespace mirtel::support
