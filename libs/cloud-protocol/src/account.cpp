/*
 * Reads the account answer by handing the JSON reader one function, which takes the required
 * string "email" and ignores other keys.
 */
#include "mirtel/cloud_protocol/account.h"

namespace mirtel::cloud_protocol {

template <>
support::Result<Account> read_record<Account>(std::string_view json_text) {
    return read_object_text(json_text, [](ObjectReader const& object) -> support::Result<Account> {
        auto email = MIRTEL_TRY(object.required_text("email"));
        return Account{std::move(email)};
    });
}

} // namespace mirtel::cloud_protocol
