/*
 * Turns the body of a refused call into an error code by looking up its "error" text in a fixed
 * table; other keys are ignored.
 */
#include "mirtel/cloud_protocol/error_response.h"

#include "mirtel/support/enumeration_text.h"

namespace mirtel::cloud_protocol {

namespace {

constexpr support::EnumerationTexts<ErrorCode, 5> error_codes{{
    {ErrorCode::Unauthorized, "unauthorized"},
    {ErrorCode::InvalidRequest, "invalid_request"},
    {ErrorCode::NotFound, "not_found"},
    {ErrorCode::UnsupportedLanguage, "unsupported_language"},
    {ErrorCode::ProviderFailed, "provider_failed"},
}};

} // namespace

template <>
support::Result<ErrorResponse> read_record<ErrorResponse>(std::string_view json_text) {
    return read_object_text(json_text, [](ObjectReader const& object) -> support::Result<ErrorResponse> {
        // A missing "error" or a text outside the table is a failure; it does not fall back to the
        // struct's default, InvalidRequest.
        return ErrorResponse{MIRTEL_TRY(object.required_choice("error", error_codes))};
    });
}

} // namespace mirtel::cloud_protocol
