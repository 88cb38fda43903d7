#pragma once

#include "mirtel/cloud_protocol/json_reader.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one way the program writes the JSON bodies it sends and stores: build
// a JsonValue with the members in the record's order (json_object), texts
// through json_text, then take pretty_json of it. Neither can fail.
namespace mirtel::cloud_protocol {

// A text as a JSON string value. Parts that are not well-formed UTF-8 (a
// transcription or a notes file can hold anything) become U+FFFD, so that
// writing never meets text it cannot write.
JsonValue json_text(std::string_view text);

// A number: a whole one exactly, any other as a double.
template <std::unsigned_integral Number>
JsonValue json_number(Number number) {
    return JsonValue{std::uint64_t{number}, {}};
}
inline JsonValue json_number(double number) {
    return JsonValue{number, {}};
}

// An object with `members` in their order; keys are unique.
inline JsonValue json_object(JsonValue::Object members) {
    return JsonValue{std::move(members), {}};
}

// The text of a JSON value: two-space indentation, one member per line, a
// colon and a blank after each key, no line break after the last brace.
// Strings escape the quotation mark, the backslash and the control
// characters (\b \t \n \f \r, else \u00xx) and keep every other character
// as its UTF-8 bytes. A whole float keeps a fraction (2.0); a float that is
// not finite is written as null.
std::string pretty_json(JsonValue const& value);

} // namespace mirtel::cloud_protocol
