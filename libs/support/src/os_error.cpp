#include "mirtel/support/os_error.h"

#include <cstring>

namespace mirtel::support {

std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r returns either `buffer` or a static text.
    return strerror_r(error_number, buffer, sizeof buffer);
}

} // namespace mirtel::support
