#include "secret_safe.h"

namespace mirtel::cloud_client {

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

} // namespace mirtel::cloud_client
