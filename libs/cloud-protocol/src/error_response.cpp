#include "mirtel/cloud_protocol/error_response.h"

#include <array>

namespace mirtel::cloud_protocol {

template <>
support::Result<ErrorResponse> read_record<ErrorResponse>(std::string_view json_text) {
    static constexpr std::array<std::string_view, 5> codes{"unauthorized", "invalid_request", "not_found",
                                                           "unsupported_language", "provider_failed"};
    return read_object_text(json_text, [](ObjectReader const& object) -> support::Result<ErrorResponse> {
        auto const code = MIRTEL_TRY(object.required_choice("error", codes));
        return ErrorResponse{static_cast<ErrorCode>(code)};
    });
}

} // namespace mirtel::cloud_protocol
