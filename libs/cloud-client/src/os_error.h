#pragma once

#include <string>

namespace mirtel::cloud_client {

// The operating system's text for an errno value, such as "Address already in
// use"; safe to call from any thread.
std::string os_error_text(int error_number);

} // namespace mirtel::cloud_client
