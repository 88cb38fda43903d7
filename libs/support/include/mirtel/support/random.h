#pragma once

#include "mirtel/support/result.h"

#include <cstdint>
#include <span>

namespace mirtel::support {

// Fills `bytes` from the system's random source (getrandom), however large.
// Fails with the system's text for the error (os_error_text); callers say
// what the randomness was for.
Result<void> fill_with_random_bytes(std::span<std::uint8_t> bytes);

} // namespace mirtel::support
