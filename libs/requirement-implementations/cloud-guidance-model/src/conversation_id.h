#pragma once

#include "mirtel/cloud_protocol/guidance_request.h"

namespace mirtel::cloud_guidance_model {

// A random version-4 UUID: 122 bits from the system's random source with the
// version and variant bits of RFC 4122. Its text form is
// cloud_protocol::uuid_text.
cloud_protocol::Uuid random_conversation_id();

} // namespace mirtel::cloud_guidance_model
