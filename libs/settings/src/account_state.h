#pragma once

#include "redraw_requester.h"

#include "mirtel/configuration/language.h"
#include "mirtel/settings/cloud_account.h"
#include "mirtel/support/channel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace mirtel::settings {

namespace account_knowledge {
// No account is signed in.
struct SignedOut {
    bool operator==(SignedOut const&) const = default;
};
// An account is stored; its status is being fetched.
struct CheckingStatus {
    std::string email;

    bool operator==(CheckingStatus const&) const = default;
};
// The service answered with the account's status.
struct Known {
    AccountStatus status;

    bool operator==(Known const&) const = default;
};
// An account is stored, but its status could not be fetched.
struct CheckFailed {
    std::string email;

    bool operator==(CheckFailed const&) const = default;
};
} // namespace account_knowledge

// What the Account page knows.
using AccountKnowledge = std::variant<account_knowledge::SignedOut, account_knowledge::CheckingStatus,
                                      account_knowledge::Known, account_knowledge::CheckFailed>;

enum class AccountOperation : std::uint8_t {
    CheckStatus,
    SignIn,
    SignOut,
};

// The line under the Account page.
enum class AccountMessage : std::uint8_t {
    SignInFailed,
    Unreachable,
};

// What a background call sends back: the status after a status check or a
// sign-in, none after a sign-out, or the problem.
using AccountCallResult = support::Expected<std::optional<AccountStatus>, AccountProblem>;

// The Account page's state: it starts the account operations on threads of
// their own, one at a time, and applies their results when the page calls
// update(). Lives on the window's thread and is touched only there.
class AccountState {
public:
    // Signed out, nothing pending, no message. `redraw` is asked for a frame
    // by each call when it has sent its result.
    AccountState(std::shared_ptr<CloudAccount> account, std::shared_ptr<RedrawRequester> redraw);

    // Asks for the stored address here; with one, fetches its status in the
    // background. Without one the page is signed out and nothing else changes.
    void check_status();
    // Signs in through the browser in the background, its pages in `language`.
    void sign_in(configuration::Language language);
    void sign_out();

    // Applies the result of a finished call; does nothing while it runs.
    void update();

    // A call is running, or its result has not been applied yet.
    bool busy() const { return pending_.has_value(); }
    // The operation of the pending call; none when nothing is pending.
    std::optional<AccountOperation> pending_operation() const;
    AccountKnowledge const& knowledge() const { return knowledge_; }
    std::optional<AccountMessage> message() const { return message_; }

private:
    void start(AccountOperation operation, std::function<AccountCallResult(CloudAccount&)> call);
    void apply(AccountCallResult result);
    void fail(std::string const& text);

    std::shared_ptr<CloudAccount> account_;
    std::shared_ptr<RedrawRequester> redraw_;
    AccountOperation operation_ = AccountOperation::CheckStatus;
    std::optional<support::Receiver<AccountCallResult>> pending_;
    AccountKnowledge knowledge_ = account_knowledge::SignedOut{};
    std::optional<AccountMessage> message_;
};

} // namespace mirtel::settings
