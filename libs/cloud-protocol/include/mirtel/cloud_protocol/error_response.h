#pragma once

#include "mirtel/cloud_protocol/json_reader.h"

#include <cstdint>

namespace mirtel::cloud_protocol {

// Why the cloud API refused a call, read from the texts in the comments.
enum class ErrorCode : std::uint8_t {
    Unauthorized = 0,        // "unauthorized": the access token was not accepted
    InvalidRequest = 1,      // "invalid_request"
    NotFound = 2,            // "not_found"
    UnsupportedLanguage = 3, // "unsupported_language": not served here
    ProviderFailed = 4,      // "provider_failed": a service behind the API failed
};

// The body the cloud API sends with a status outside 200 to 299.
struct ErrorResponse {
    ErrorCode error = ErrorCode::InvalidRequest;

    bool operator==(ErrorResponse const&) const = default;
};

template <>
support::Result<ErrorResponse> read_record<ErrorResponse>(std::string_view json_text);

} // namespace mirtel::cloud_protocol
