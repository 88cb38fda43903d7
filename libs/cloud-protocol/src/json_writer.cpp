#include "mirtel/cloud_protocol/json_writer.h"

#include "mirtel/support/utf8.h"

#include <nlohmann/json.hpp>

namespace mirtel::cloud_protocol {

nlohmann::ordered_json json_text(std::string_view text) {
    return support::to_valid_utf8(text);
}

std::string pretty_json(nlohmann::ordered_json const& value) {
    // Every string came through json_text, so the replacing error handler
    // never acts; it only rules out the exception the strict one could throw.
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace mirtel::cloud_protocol
