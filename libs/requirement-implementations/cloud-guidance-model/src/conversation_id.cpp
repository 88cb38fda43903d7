#include "conversation_id.h"

#include "mirtel/support/standard_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/random.h>

namespace mirtel::cloud_guidance_model {

cloud_protocol::Uuid random_conversation_id() {
    cloud_protocol::Uuid id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        ssize_t const got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The kernel has had getrandom since 3.17; an id that is not random
            // could mix two conversations, so there is no going on without it.
            support::write_diagnostic(std::string("the system's random source failed: ") + std::strerror(errno));
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80); // variant 10
    return id;
}

} // namespace mirtel::cloud_guidance_model
