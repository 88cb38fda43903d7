#include "conversation_id.h"

#include "mirtel/support/random.h"
#include "mirtel/support/standard_error.h"

#include <cstdlib>

namespace mirtel::cloud_guidance_model {

cloud_protocol::Uuid random_conversation_id() {
    cloud_protocol::Uuid id;
    if (support::Result<void> filled = support::fill_with_random_bytes(id.bytes); !filled) {
        // The kernel has had getrandom since 3.17; an id that is not random
        // could mix two conversations, so there is no going on without it.
        support::write_diagnostic("the system's random source failed: " + filled.error());
        std::abort();
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80); // variant 10
    return id;
}

} // namespace mirtel::cloud_guidance_model
