/*
 * Fills the caller's buffer from the kernel's random source with getrandom, and turns a failure
 * into the system's error text.
 */
#include "mirtel/support/random.h"

#include "mirtel/support/os_error.h"

#include <algorithm>
#include <cerrno>

#include <sys/random.h>

namespace mirtel::support {

Result<void> fill_with_random_bytes(std::span<std::uint8_t> bytes) {
    // Requests of up to 256 bytes are never cut short by a signal.
    static constexpr std::size_t largest_request = 256;
    std::size_t filled = 0;
    // An empty span succeeds without a system call; 600 bytes take requests of 256, 256 and 88.
    while (filled < bytes.size()) {
        std::size_t const wanted = std::min(largest_request, bytes.size() - filled);
        ssize_t const got = getrandom(bytes.data() + filled, wanted, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error_text(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

} // namespace mirtel::support
