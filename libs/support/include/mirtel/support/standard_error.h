#pragma once

#include <string_view>

namespace mirtel::support {

// Writes `line` and a line break to standard error in one write, so lines
// from several threads do not interleave. Never fails: a line that cannot be
// written is dropped.
void write_standard_error_line(std::string_view line);

// A diagnostic line: "mirtel: ", the message and a line break, in one write.
void write_diagnostic(std::string_view message);

} // namespace mirtel::support
