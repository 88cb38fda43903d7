#pragma once

#include <string>
#include <string_view>

namespace mirtel::cloud_client {

// Every byte other than A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two
// upper-case hexadecimal digits; each byte of a multi-byte UTF-8 character on
// its own.
std::string percent_encode(std::string_view text);

// The reverse as browsers send query values: "+" is a blank, "%" with two
// hexadecimal digits (either case) is that byte, any other "%" stays as it is.
// Bytes that do not form UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);

} // namespace mirtel::cloud_client
