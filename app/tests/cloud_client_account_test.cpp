#include "mirtel/app/cloud_client_account.h"

#include "signed_in_cloud.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mirtel::app {
namespace {

using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using settings::AccountProblem;
using settings::AccountStatus;
namespace problem = settings::account_problem;

class CloudClientAccountTest : public testing::Test {
protected:
    cloud_client::test_support::SignedInCloud cloud;
    // Built from `cloud.client`, so `cloud` has to stay declared above it: members are constructed
    // in declaration order.
    CloudClientAccount account{cloud.client};
};

TEST_F(CloudClientAccountTest, AsksTheStoredAccountForItsAddressWithoutARequest) {
    EXPECT_EQ(account.signed_in_email(), std::optional<std::string>("ada@example.com"));
    cloud.sign_out();
    EXPECT_EQ(account.signed_in_email(), std::nullopt);
    EXPECT_TRUE(cloud.service.requests().empty());
}

TEST_F(CloudClientAccountTest, PrintsAFailedLookUpAndAnswersNone) {
    std::filesystem::remove(cloud.home.account_file());
    // A directory where the file belongs makes the look-up fail; a missing file would only mean
    // signed out. The file goes first because no directory can be created over it.
    std::filesystem::create_directory(cloud.home.account_file());
    testing::internal::CaptureStderr();
    EXPECT_EQ(account.signed_in_email(), std::nullopt);
    std::string const printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("mirtel: the account: ")) << printed;
    EXPECT_TRUE(printed.ends_with("\n")) << printed;
}

TEST_F(CloudClientAccountTest, GivesTheStatusAsTheServiceReportsIt) {
    cloud.api = [](RecordedRequest const& request) {
        if (request.method == "GET" && request.path() == "/api/v1/account")
            return ScriptedAnswer{200, {}, R"({"email": "ada@service.example"})"};
        // A request for anything else gets 404, so a wrong method or path fails the test.
        return ScriptedAnswer{404, {}, ""};
    };
    EXPECT_EQ(account.account_status(), AccountStatus{"ada@service.example"});
}

TEST_F(CloudClientAccountTest, TellsNotSignedInApartFromOtherFailures) {
    struct Case {
        char const* name;
        ScriptedAnswer answer;
        AccountProblem problem;
    };
    Case const cases[] = {
        {"the API refuses the account", {401, {}, R"({"error": "unauthorized"})"}, problem::NotSignedIn{}},
        {"the API fails", {500, {}, ""}, problem::Failed{""}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.api = [&](RecordedRequest const&) { return c.answer; };
        auto const status = account.account_status();
        ASSERT_FALSE(status);
        // Compares only the kind of problem: the text of a failure is left open, apart from not
        // being empty.
        ASSERT_EQ(status.error().index(), c.problem.index());
        if (auto const* failed = std::get_if<problem::Failed>(&status.error())) {
            EXPECT_FALSE(failed->text.empty());
        }
    }
}

TEST_F(CloudClientAccountTest, WithoutAStoredAccountTheStatusIsNotSignedIn) {
    cloud.sign_out();
    auto const status = account.account_status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), AccountProblem(problem::NotSignedIn{}));
    EXPECT_TRUE(cloud.service.requests().empty());
}

TEST_F(CloudClientAccountTest, SignsOutByForgettingTheStoredAccount) {
    EXPECT_TRUE(account.sign_out());
    EXPECT_FALSE(std::filesystem::exists(cloud.home.account_file()));
    EXPECT_EQ(account.signed_in_email(), std::nullopt);
    // Signing out again with no file left still succeeds.
    EXPECT_TRUE(account.sign_out());
}

TEST(AccountProblemOfCloudError, KeepsTheDisplayTextOfEveryFailureButNoAccount) {
    using namespace cloud_client::cloud_error;
    EXPECT_EQ(account_problem(NoAccount{}), AccountProblem(problem::NotSignedIn{}));
    EXPECT_EQ(account_problem(Other{"the service is down"}), AccountProblem(problem::Failed{"the service is down"}));
    // `NotFound` carries no text of its own, so the expected text comes from `display_text`.
    EXPECT_EQ(account_problem(NotFound{}), AccountProblem(problem::Failed{cloud_client::display_text(NotFound{})}));
}

} // namespace
} // namespace mirtel::app
