#include "mirtel/support/os_error.h"

#include <cstring>

namespace mirtel::support {

std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r returns either `buffer` or a static text.
    return strerror_r(error_number, buffer, sizeof buffer);
}

std::string os_error_text(std::error_code const& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return os_error_text(error.value());
    return error.message();
}

} // namespace mirtel::support
