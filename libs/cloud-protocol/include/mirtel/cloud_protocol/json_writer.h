#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

// The one way the program writes the JSON bodies it sends and stores: build
// an nlohmann::ordered_json with the members in the record's order, texts
// through json_text, then take pretty_json of it. Neither can fail.
namespace mirtel::cloud_protocol {

// A text as a JSON string value. Parts that are not well-formed UTF-8 (a
// transcription or a notes file can hold anything) become U+FFFD, so that
// writing never meets text it cannot write.
nlohmann::ordered_json json_text(std::string_view text);

// The text of a JSON value: two-space indentation, one member per line, a
// colon and a blank after each key, no line break after the last brace.
// Strings escape the quotation mark, the backslash and the control
// characters (\b \t \n \f \r, else \u00xx) and keep every other character
// as its UTF-8 bytes. A whole float keeps a fraction (2.0); a float that is
// not finite is written as null.
std::string pretty_json(nlohmann::ordered_json const& value);

} // namespace mirtel::cloud_protocol
