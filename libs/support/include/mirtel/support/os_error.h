#pragma once

#include <string>

namespace mirtel::support {

// The system's text for an errno value ("No such file or directory").
// Thread-safe.
std::string os_error_text(int error_number);

} // namespace mirtel::support
