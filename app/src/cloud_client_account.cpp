/*
 * Carries the settings window's account calls to the shared cloud client and turns the client's
 * results into the window's own types. A failure in sign_in, account_status or sign_out goes
 * through problem_of to account_problem and back to the window, while one in signed_in_email is
 * printed and ends there. The object keeps no state but its share of the client, so it has nothing
 * of its own to lock.
 */
#include "mirtel/app/cloud_client_account.h"

#include "mirtel/support/standard_error.h"

#include <utility>

namespace mirtel::app {

namespace {

// Call it only once the result is known to be a failure, since only then is there an error to
// read.
template <class T>
std::unexpected<settings::AccountProblem> problem_of(cloud_client::CloudResult<T> const& result) {
    return std::unexpected(account_problem(result.error()));
}

} // namespace

settings::AccountProblem account_problem(cloud_client::CloudError const& error) {
    if (std::holds_alternative<cloud_client::cloud_error::NoAccount>(error))
        return settings::account_problem::NotSignedIn{};
    return settings::account_problem::Failed{cloud_client::display_text(error)};
}

CloudClientAccount::CloudClientAccount(std::shared_ptr<cloud_client::CloudClient> client)
    : client_(std::move(client)) {}

std::optional<std::string> CloudClientAccount::signed_in_email() {
    cloud_client::CloudResult<std::optional<std::string>> email = client_->signed_in_email();
    if (!email) {
        support::write_diagnostic("the account: " + cloud_client::display_text(email.error()));
        return std::nullopt;
    }
    // A look-up that succeeds without finding an account also gives nullopt here, but with no line
    // printed.
    return std::move(*email);
}

support::Expected<void, settings::AccountProblem> CloudClientAccount::sign_in(configuration::Language language) {
    cloud_client::CloudResult<std::string> const email = client_->sign_in(language);
    if (!email)
        return problem_of(email);
    return {};
}

support::Expected<settings::AccountStatus, settings::AccountProblem> CloudClientAccount::account_status() {
    cloud_client::CloudResult<cloud_protocol::Account> account = client_->account();
    if (!account)
        return problem_of(account);
    return settings::AccountStatus{std::move(account->email)};
}

support::Expected<void, settings::AccountProblem> CloudClientAccount::sign_out() {
    cloud_client::CloudResult<void> const signed_out = client_->sign_out();
    if (!signed_out)
        return problem_of(signed_out);
    return {};
}

} // namespace mirtel::app
