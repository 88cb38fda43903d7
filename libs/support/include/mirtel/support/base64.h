#pragma once

#include "mirtel/support/result.h"

#include <string>
#include <string_view>

namespace mirtel::support {

// Base64 of RFC 4648. The text holds bytes (std::string is used as a byte
// string); the encoded text has no line breaks.

// Standard alphabet ("+", "/") with "=" padding: 4 x ceil(n / 3) characters.
std::string base64_encode(std::string_view bytes);

// Strict reverse of base64_encode: the length must be a multiple of 4, "="
// only as the padding of the last group, and the bits that the padding leaves
// unused in the last symbol must be zero. Anything else fails with a short
// description.
Result<std::string> base64_decode(std::string_view text);

// URL-safe alphabet ("-", "_") without padding: ceil(4n / 3) characters.
std::string base64url_encode(std::string_view bytes);

// Strict reverse of base64url_encode: no "=" anywhere, a length of 4n + 1
// characters is refused, and the unused low bits of the last character must
// be zero.
Result<std::string> base64url_decode(std::string_view text);

} // namespace mirtel::support
