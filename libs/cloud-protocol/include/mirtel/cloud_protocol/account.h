#pragma once

#include "mirtel/cloud_protocol/json_reader.h"

#include <string>

namespace mirtel::cloud_protocol {

// The answer of GET /v1/account.
struct Account {
    std::string email; // of the signed-in account

    bool operator==(Account const&) const = default;
};

template <>
support::Result<Account> read_record<Account>(std::string_view json_text);

} // namespace mirtel::cloud_protocol
