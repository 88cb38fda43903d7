#pragma once

#include <string>
#include <system_error>

namespace mirtel::support {

// The system's text for an errno value ("No such file or directory").
// Thread-safe.
std::string os_error_text(int error_number);

// The text of an error code: as above for an errno value (the generic and
// system categories), the category's own message for any other.
std::string os_error_text(std::error_code const& error);

} // namespace mirtel::support
