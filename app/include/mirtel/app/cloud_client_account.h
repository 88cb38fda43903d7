#pragma once

#include "mirtel/cloud_client/cloud_client.h"
#include "mirtel/settings/cloud_account.h"

#include <memory>

namespace mirtel::app {

// The settings window's account over the process's cloud client. Called from
// the window's thread and from its background calls at once; the client
// does its own locking.
class CloudClientAccount : public settings::CloudAccount {
public:
    explicit CloudClientAccount(std::shared_ptr<cloud_client::CloudClient> client);

    // A failed look-up is printed ("mirtel: the account: ...") and counts as
    // no account.
    std::optional<std::string> signed_in_email() override;
    support::Expected<void, settings::AccountProblem> sign_in(configuration::Language language) override;
    support::Expected<settings::AccountStatus, settings::AccountProblem> account_status() override;
    support::Expected<void, settings::AccountProblem> sign_out() override;

private:
    std::shared_ptr<cloud_client::CloudClient> client_;
};

// NoAccount is "not signed in"; every other failure is kept as its text.
settings::AccountProblem account_problem(cloud_client::CloudError const& error);

} // namespace mirtel::app
