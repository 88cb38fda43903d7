#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/support/result.h"

#include <optional>
#include <string>
#include <variant>

namespace mirtel::settings {

namespace account_problem {
// No account is signed in: none is stored, or the service refuses it.
struct NotSignedIn {
    bool operator==(NotSignedIn const&) const = default;
};
// Any other failure; the text is English, for standard error.
struct Failed {
    std::string text;

    bool operator==(Failed const&) const = default;
};
} // namespace account_problem

using AccountProblem = std::variant<account_problem::NotSignedIn, account_problem::Failed>;

// The account as the service reports it.
struct AccountStatus {
    std::string email;

    bool operator==(AccountStatus const&) const = default;
};

// What the settings window needs of the cloud account. Shared (through a
// std::shared_ptr) by the window's thread and the background calls, which
// call it at the same time: implementations do their own locking.
class CloudAccount {
public:
    virtual ~CloudAccount() = default;

    // The stored account's e-mail address; none when no account is stored or
    // the look-up failed. Reads only local state: the window's thread asks.
    virtual std::optional<std::string> signed_in_email() = 0;
    // Signs in through the browser, its pages in `language`. Blocks for as
    // long as the browser sign-in waits.
    virtual support::Expected<void, AccountProblem> sign_in(configuration::Language language) = 0;
    virtual support::Expected<AccountStatus, AccountProblem> account_status() = 0;
    virtual support::Expected<void, AccountProblem> sign_out() = 0;
};

} // namespace mirtel::settings
