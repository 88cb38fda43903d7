#include "secret_safe.h"

#include <array>

namespace mirtel::cloud_client {

namespace {

// "invalid type: string \"t\", expected a boolean at line 1 column 9" without
// the "\"t\""; other messages unchanged. The expected part and the position
// never hold ", expected ", so the last one ends what was found.
std::string without_found_value(std::string message) {
    constexpr std::array<std::string_view, 2> prefixes{"invalid type: ", "invalid value: "};
    for (std::string_view const prefix : prefixes) {
        if (!message.starts_with(prefix))
            continue;
        std::size_t const expected = message.rfind(", expected ");
        if (expected == std::string::npos || expected < prefix.size())
            return message;
        // The kind ("string", "floating point"), then the value in quotes or backquotes.
        std::size_t const value = message.find_first_of("\"`", prefix.size());
        if (value == std::string::npos || value > expected)
            return message;
        std::size_t kind_end = value;
        while (kind_end > prefix.size() && message[kind_end - 1] == ' ')
            --kind_end;
        return message.substr(0, kind_end) + message.substr(expected);
    }
    return message;
}

// "number overflow parsing '1e999' at line 1 column 20" without the number.
std::string without_overflowing_number(std::string message) {
    constexpr std::string_view overflow = "number overflow parsing '";
    if (!message.starts_with(overflow))
        return message;
    std::size_t const quote_end = message.find('\'', overflow.size());
    if (quote_end == std::string::npos)
        return "number overflow";
    return "number overflow" + message.substr(quote_end + 1);
}

} // namespace

std::string without_quoted_input(std::string_view reader_message) {
    // "...; last read: '<bytes>' at line L column C": the position is always
    // the message's end, so the last " at line " starts it.
    std::size_t const quote_start = reader_message.find("; last read: ");
    std::size_t const position_start = reader_message.rfind(" at line ");
    if (quote_start == std::string_view::npos)
        return std::string(reader_message);
    std::string message(reader_message.substr(0, quote_start));
    if (position_start != std::string_view::npos && position_start > quote_start)
        message += reader_message.substr(position_start);
    return message;
}

std::string without_quoted_values(std::string_view reader_message) {
    return without_overflowing_number(without_found_value(without_quoted_input(reader_message)));
}

} // namespace mirtel::cloud_client
