/*
 * Drives an AccountState through its background calls against an account whose answers the test
 * scripts. A test stores an address and queues answers first, then starts an operation, waits on a
 * semaphore that the redraw requester releases, and calls update(), which applies the result. The
 * expectations before that update cover what the page shows while a call runs. A table covers how
 * finished calls combine with the stored address, and the last test lets a call outlive its state.
 */
#include "account_state.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace mirtel::settings {
namespace {

using configuration::Language;
using namespace account_knowledge;

using Outcome = support::Expected<void, AccountProblem>;
using StatusOutcome = support::Expected<AccountStatus, AccountProblem>;

// The bare std::unexpected converts to both Outcome and StatusOutcome, so one helper serves
// sign-in, sign-out and status answers. The text is what the table later expects on stderr.
std::unexpected<AccountProblem> failed(std::string text) {
    return std::unexpected<AccountProblem>(account_problem::Failed{std::move(text)});
}
std::unexpected<AccountProblem> not_signed_in() {
    return std::unexpected<AccountProblem>(account_problem::NotSignedIn{});
}

// A CloudAccount that answers from the test's script; a status call with
// nothing scripted throws, so that its thread ends without a result.
class ScriptedAccount : public CloudAccount {
public:
    std::optional<std::string> signed_in_email() override {
        std::lock_guard const lock(mutex_);
        ++email_lookups;
        return stored_email;
    }
    // Success here is not the end of a sign-in: a status call follows, so a test that lets it
    // succeed must queue a status as well.
    Outcome sign_in(Language language) override {
        std::lock_guard const lock(mutex_);
        sign_in_languages.push_back(language);
        return sign_in_outcome;
    }
    StatusOutcome account_status() override {
        std::lock_guard const lock(mutex_);
        // Thrown on the call's own thread; the state reports it as "the operation stopped".
        // Forgetting to script a status therefore shows up as a failed check, not as a crash.
        if (statuses.empty())
            throw std::runtime_error("no status scripted");
        StatusOutcome status = statuses.front();
        statuses.pop_front();
        return status;
    }
    // Leaves stored_email as it is: a test that wants the address gone after a sign-out calls
    // store itself.
    Outcome sign_out() override {
        std::lock_guard const lock(mutex_);
        return sign_out_outcome;
    }

    // Takes the lock because the table test changes the address while a call may still be running.
    void store(std::optional<std::string> email) {
        std::lock_guard const lock(mutex_);
        stored_email = std::move(email);
    }
    void script_status(StatusOutcome status) {
        std::lock_guard const lock(mutex_);
        statuses.push_back(std::move(status));
    }

    std::optional<std::string> stored_email;
    std::deque<StatusOutcome> statuses;
    // Tests write the two outcomes directly, without the mutex, so they have to be set before the
    // operation starts.
    Outcome sign_in_outcome;
    Outcome sign_out_outcome;
    std::vector<Language> sign_in_languages;
    int email_lookups = 0;

private:
    std::mutex mutex_;
};

// An AccountState over a scripted account whose calls signal the test
// through the redraw requester when they are over.
class AccountStateTest : public testing::Test {
protected:
    // Waits for the running call to ask for its frame, then draws it.
    void finish_call() {
        // Without a running call the acquire below would block for ever. A failed assertion
        // returns from this helper only, not from the test that called it.
        ASSERT_TRUE(state.busy());
        redraws.acquire();
        state.update();
    }

    // The page showing the status of ada@example.com.
    void reach_known() {
        // The address has to be stored first, as check_status starts no call without one. The one
        // status queued here is used up by the check, which leaves the script empty for the
        // caller.
        account->store("ada@example.com");
        account->script_status(AccountStatus{"ada@example.com"});
        state.check_status();
        finish_call();
        ASSERT_EQ(state.knowledge(), AccountKnowledge(Known{{"ada@example.com"}}));
    }

    // The page showing ada@example.com whose status could not be fetched.
    void reach_check_failed() {
        account->store("ada@example.com");
        account->script_status(failed("offline"));
        state.check_status();
        finish_call();
        ASSERT_EQ(state.knowledge(), AccountKnowledge(CheckFailed{"ada@example.com"}));
    }

    std::shared_ptr<ScriptedAccount> account = std::make_shared<ScriptedAccount>();
    // A release that comes before the acquire is kept, so a call that ends early is not missed.
    // The tests count on one release per call: a surplus one would let the next finish_call go on
    // too soon. Declared before the requester and the state, it is destroyed after both.
    std::counting_semaphore<16> redraws{0};
    std::shared_ptr<RedrawRequester> redraw = std::make_shared<RedrawRequester>([this] { redraws.release(); });
    AccountState state{account, redraw};
};

TEST_F(AccountStateTest, OpensSignedOutWithoutACallWhenNoAccountIsStored) {
    // With nothing stored the check settles inside this call, so there is no redraw to wait for
    // and finish_call would fail.
    state.check_status();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(SignedOut{}));
    EXPECT_FALSE(state.busy());
    EXPECT_FALSE(state.message());
}

TEST_F(AccountStateTest, ChecksAStoredAccountInTheBackgroundAndAppliesOnlyOnUpdate) {
    account->store("ada@example.com");
    // The service's address differs from the stored one to tell the two apart: the page shows the
    // stored address while checking and the service's once it is known.
    account->script_status(AccountStatus{"ada@service.example"});
    state.check_status();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(CheckingStatus{"ada@example.com"}));
    EXPECT_EQ(state.pending_operation(), AccountOperation::CheckStatus);

    // Acquired directly instead of through finish_call, to look at the state between the end of
    // the call and the update.
    redraws.acquire();
    // The result waits in its channel until the page draws.
    EXPECT_EQ(state.knowledge(), AccountKnowledge(CheckingStatus{"ada@example.com"}));
    state.update();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(Known{{"ada@service.example"}}));
    EXPECT_FALSE(state.busy());
}

TEST_F(AccountStateTest, SignsInWithThePagesInTheLanguageShown) {
    account->sign_in_outcome = Outcome();
    account->script_status(AccountStatus{"ada@example.com"});
    state.sign_in(Language::Lithuanian);
    // A new state is signed out before any check, and a running sign-in leaves it so; only the
    // pending operation tells that something is under way.
    EXPECT_EQ(state.knowledge(), AccountKnowledge(SignedOut{}));
    EXPECT_EQ(state.pending_operation(), AccountOperation::SignIn);
    finish_call();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(Known{{"ada@example.com"}}));
    EXPECT_EQ(account->sign_in_languages, std::vector{Language::Lithuanian});
}

// How each finished call moves the page on: the operation and how it ends,
// the address stored when the result is applied, and what the page shows.
TEST_F(AccountStateTest, AppliesEachResultAsTheTransitionTableSays) {
    enum class Start {
        CheckStatus,
        SignIn,
        SignOut
    };
    struct Row {
        char const* name;
        Start start;
        std::optional<StatusOutcome> status; // none: the status call ends without a result
        Outcome other;                       // the sign-in's or sign-out's own outcome
        std::optional<std::string> stored;   // when the result is applied
        AccountKnowledge shown;
        std::optional<AccountMessage> message;
        // The whole of stderr while the result is applied; empty means that nothing may be
        // printed.
        std::string printed;
    };
    std::string const ada = "ada@example.com";
    // The stored address decides how a failure looks. When a check fails with "offline" and ada is
    // still stored, the page shows CheckFailed with ada and Unreachable; with nothing stored, the
    // same failure gives SignedOut and no message, though the line is printed in both cases.
    // NotSignedIn overrules the store: that check ends in SignedOut although ada is stored.
    Row const rows[] = {
        {"sign-in gives a status", Start::SignIn, AccountStatus{ada}, Outcome(), ada, Known{{ada}}, {}, ""},
        {"sign-in not signed in", Start::SignIn, {}, not_signed_in(), {}, SignedOut{}, {}, ""},
        {"sign-in fails, none stored",
         Start::SignIn,
         {},
         failed("browser gone"),
         {},
         SignedOut{},
         AccountMessage::SignInFailed,
         "mirtel: the account: browser gone\n"},
        {"sign-in fails, one stored",
         Start::SignIn,
         {},
         failed("browser gone"),
         ada,
         CheckFailed{ada},
         AccountMessage::Unreachable,
         "mirtel: the account: browser gone\n"},
        {"sign-in's status fails, one stored", Start::SignIn, failed("offline"), Outcome(), ada, CheckFailed{ada},
         AccountMessage::Unreachable, "mirtel: the account: offline\n"},
        {"check gives a status", Start::CheckStatus, AccountStatus{ada}, Outcome(), ada, Known{{ada}}, {}, ""},
        {"check not signed in", Start::CheckStatus, not_signed_in(), Outcome(), ada, SignedOut{}, {}, ""},
        {"check fails, one stored", Start::CheckStatus, failed("offline"), Outcome(), ada, CheckFailed{ada},
         AccountMessage::Unreachable, "mirtel: the account: offline\n"},
        {"check fails, none stored",
         Start::CheckStatus,
         failed("offline"),
         Outcome(),
         {},
         SignedOut{},
         {},
         "mirtel: the account: offline\n"},
        {"check ends without a result",
         Start::CheckStatus,
         {},
         Outcome(),
         ada,
         CheckFailed{ada},
         AccountMessage::Unreachable,
         "mirtel: the account: the operation stopped\n"},
        {"sign-out succeeds", Start::SignOut, {}, Outcome(), {}, SignedOut{}, {}, ""},
        {"sign-out not signed in", Start::SignOut, {}, not_signed_in(), {}, SignedOut{}, {}, ""},
        {"sign-out fails, still stored",
         Start::SignOut,
         {},
         failed("offline"),
         ada,
         Known{{ada}},
         AccountMessage::Unreachable,
         "mirtel: the account: offline\n"},
        {"sign-out fails, none stored",
         Start::SignOut,
         {},
         failed("offline"),
         {},
         SignedOut{},
         {},
         "mirtel: the account: offline\n"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // A new account and state for each row, so no queued status or message carries over. The
        // requester and its semaphore are shared, which works because each row takes the release
        // of its own call.
        account = std::make_shared<ScriptedAccount>();
        state = AccountState(account, redraw);
        // Has to come before the row's status is queued: reach_known queues one of its own, and
        // its check takes the front of the queue.
        if (row.start == Start::SignOut)
            reach_known();
        if (row.status)
            account->script_status(*row.status);
        // Both get the same outcome, since a row starts at most one of the two operations.
        account->sign_in_outcome = row.other;
        account->sign_out_outcome = row.other;
        switch (row.start) {
        case Start::CheckStatus:
            // Only gets the check started; the row's own address replaces it below.
            account->store(ada);
            state.check_status();
            break;
        case Start::SignIn: state.sign_in(Language::English); break;
        case Start::SignOut: state.sign_out(); break;
        }
        // Set between start and update, as if the store had changed during the call. It does not
        // matter whether the call is already over, because the scripted calls never read the
        // address.
        account->store(row.stored);
        testing::internal::CaptureStderr();
        finish_call();
        // Ends the capture before the next row begins another, as GoogleTest allows one at a time.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.printed);
        EXPECT_EQ(state.knowledge(), row.shown);
        EXPECT_EQ(state.message(), row.message);
        EXPECT_FALSE(state.busy());
    }
}

TEST_F(AccountStateTest, SignOutKeepsTheStatusShownWhileItRuns) {
    reach_known();
    account->sign_out_outcome = Outcome();
    state.sign_out();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(Known{{"ada@example.com"}}));
    EXPECT_EQ(state.pending_operation(), AccountOperation::SignOut);
    // The address is still stored at this point, so it is the successful outcome alone that leads
    // to SignedOut.
    finish_call();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(SignedOut{}));
}

TEST_F(AccountStateTest, TryAgainWithAStoredAddressChecksAfreshAndClearsTheMessage) {
    reach_check_failed();
    ASSERT_EQ(state.message(), AccountMessage::Unreachable);
    account->script_status(AccountStatus{"ada@example.com"});
    state.check_status();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(CheckingStatus{"ada@example.com"}));
    // The old message goes as soon as the new check starts, not when its result arrives.
    EXPECT_FALSE(state.message());
    finish_call();
    EXPECT_EQ(state.knowledge(), AccountKnowledge(Known{{"ada@example.com"}}));
}

TEST_F(AccountStateTest, TryAgainWithoutAStoredAddressShowsSignedOutAndKeepsTheMessage) {
    reach_check_failed();
    account->store(std::nullopt);
    state.check_status();
    // No call starts here, so the page changes at once, and the message stays to explain why the
    // account is no longer shown.
    EXPECT_EQ(state.knowledge(), AccountKnowledge(SignedOut{}));
    EXPECT_EQ(state.message(), AccountMessage::Unreachable);
    EXPECT_FALSE(state.busy());
}

TEST_F(AccountStateTest, ACallOutlivingTheWindowAsksNothingOfIt) {
    // Starts at zero, so the status call blocks until the test releases it, well after the state
    // is gone.
    auto gate = std::make_shared<std::binary_semaphore>(0);
    struct SlowAccount : ScriptedAccount {
        std::shared_ptr<std::binary_semaphore> gate;
        StatusOutcome account_status() override {
            gate->acquire();
            return AccountStatus{"ada@example.com"};
        }
    };
    auto slow = std::make_shared<SlowAccount>();
    slow->gate = gate;
    slow->store("ada@example.com");
    int wakes = 0;
    auto window_redraw = std::make_shared<RedrawRequester>([&wakes] { ++wakes; });
    {
        // Destroyed at the end of this block while its call is still blocked. The destructor must
        // not wait for the call: the gate opens only afterwards, so waiting would hang the test.
        AccountState window_state(slow, window_redraw);
        window_state.check_status();
    }
    // Disconnected before the gate opens; in the other order the call could still reach the
    // callback and raise wakes.
    window_redraw->disconnect();
    gate->release();
    // The call still holds the requester; once disconnected it reaches
    // nothing of the closed window.
    while (window_redraw.use_count() > 1)
        std::this_thread::yield();
    EXPECT_EQ(wakes, 0);
}

} // namespace
} // namespace mirtel::settings
