/*
 * Runs the account calls on background threads and turns their outcomes into what the page shows.
 * Each operation goes through start(), which keeps the receiving end of a channel in pending_
 * while a detached thread makes the call and sends its result. The thread then asks for a frame,
 * and update() takes the result on the window's thread and passes it to apply() or fail(). The
 * members are written only on the window's thread, so they need no lock; the threads share just
 * the account, the requester and the channel.
 */
#include "account_state.h"

#include "mirtel/support/detached_thread.h"
#include "mirtel/support/overloaded.h"
#include "mirtel/support/standard_error.h"

#include <utility>

namespace mirtel::settings {

namespace {

using support::Overloaded;

// Runs on the background thread. The status is wrapped in an optional so that it has the same
// result type as a sign-out, which has no status to give.
AccountCallResult status_of(CloudAccount& account) {
    support::Expected<AccountStatus, AccountProblem> status = account.account_status();
    if (!status)
        return std::unexpected(std::move(status.error()));
    return std::optional<AccountStatus>(std::move(*status));
}

// Asks for a frame when its scope ends, whether by return or by exception.
class RedrawOnExit {
public:
    explicit RedrawOnExit(std::shared_ptr<RedrawRequester> redraw) : redraw_(std::move(redraw)) {}
    RedrawOnExit(RedrawOnExit const&) = delete;
    RedrawOnExit& operator=(RedrawOnExit const&) = delete;
    ~RedrawOnExit() { redraw_->request(); }

private:
    std::shared_ptr<RedrawRequester> redraw_;
};

} // namespace

AccountState::AccountState(std::shared_ptr<CloudAccount> account, std::shared_ptr<RedrawRequester> redraw)
    : account_(std::move(account)), redraw_(std::move(redraw)) {}

std::optional<AccountOperation> AccountState::pending_operation() const {
    if (!pending_)
        return std::nullopt;
    // operation_ keeps its value after a call has ended, so it means something here only while
    // pending_ is set.
    return operation_;
}

void AccountState::check_status() {
    std::optional<std::string> email = account_->signed_in_email();
    if (!email) {
        knowledge_ = account_knowledge::SignedOut{};
        return;
    }
    knowledge_ = account_knowledge::CheckingStatus{std::move(*email)};
    start(AccountOperation::CheckStatus, status_of);
}

void AccountState::sign_in(configuration::Language language) {
    start(AccountOperation::SignIn, [language](CloudAccount& account) -> AccountCallResult {
        // A sign-in that succeeds can still end in an error, that of the status call after it.
        // fail() tells the two apart by whether an address is stored by then.
        if (support::Expected<void, AccountProblem> signed_in = account.sign_in(language); !signed_in)
            return std::unexpected(std::move(signed_in.error()));
        return status_of(account);
    });
}

void AccountState::sign_out() {
    start(AccountOperation::SignOut, [](CloudAccount& account) -> AccountCallResult {
        if (support::Expected<void, AccountProblem> signed_out = account.sign_out(); !signed_out)
            return std::unexpected(std::move(signed_out.error()));
        // The empty optional is what apply() reads as signed out.
        return std::optional<AccountStatus>();
    });
}

void AccountState::start(AccountOperation operation, std::function<AccountCallResult(CloudAccount&)> call) {
    message_.reset();
    auto [sender, receiver] = support::make_channel<AccountCallResult>();
    // The thread holds the account and the requester by shared ownership: the
    // window may close before it ends. A replaced call's result is dropped
    // with its receiver.
    bool const started = support::start_detached_thread(
        [account = account_, redraw = redraw_, sender = std::move(sender), call = std::move(call)]() mutable {
            // The frame asked for comes after the sender has gone, so that a
            // call that ends without a result (it threw) is seen as stopped.
            RedrawOnExit const redraw_on_exit{std::move(redraw)};
            // Declared after redraw_on_exit and therefore destroyed before it: the channel is
            // closed by the time the frame is requested.
            support::Sender<AccountCallResult> const result = std::move(sender);
            result.send(call(*account));
        });
    // Replaces the receiver of an earlier call, if there is one; that call itself runs on.
    pending_.emplace(std::move(receiver));
    operation_ = operation;
    // Without its thread the call's sender is gone, and the next update
    // reports the operation as stopped; ask for that frame now.
    if (!started)
        redraw_->request();
}

void AccountState::update() {
    if (!pending_)
        return;
    support::Expected<AccountCallResult, support::ReceiveStatus> received = pending_->try_receive();
    // Empty means the call is still running. Any other error means that the sender went away
    // without a result.
    if (!received && received.error() == support::ReceiveStatus::Empty)
        return;
    // Ends busy() before the result is applied. operation_ stays as it is, because fail() still
    // needs it.
    pending_.reset();
    message_.reset();
    if (!received) {
        fail("the operation stopped");
        return;
    }
    apply(std::move(*received));
}

void AccountState::apply(AccountCallResult result) {
    if (result) {
        // Two layers: the outer one says whether the call succeeded, the inner one whether there
        // is a status.
        if (*result)
            knowledge_ = account_knowledge::Known{std::move(**result)};
        else
            knowledge_ = account_knowledge::SignedOut{};
        return;
    }
    std::visit(Overloaded{
                   [&](account_problem::NotSignedIn) { knowledge_ = account_knowledge::SignedOut{}; },
                   [&](account_problem::Failed const& failed) { fail(failed.text); },
               },
               result.error());
}

void AccountState::fail(std::string const& text) {
    support::write_diagnostic("the account: " + text);
    // Asked again because the call may have changed what is stored. After a sign-in whose status
    // call failed, an address found here leads to CheckFailed and Unreachable, not to
    // SignInFailed.
    std::optional<std::string> email = account_->signed_in_email();
    if (!email) {
        knowledge_ = account_knowledge::SignedOut{};
        if (operation_ == AccountOperation::SignIn)
            message_ = AccountMessage::SignInFailed;
        return;
    }
    message_ = AccountMessage::Unreachable;
    // A failed sign-out leaves the knowledge alone: an account shown as Known stays Known, with
    // the message under it.
    if (operation_ != AccountOperation::SignOut)
        knowledge_ = account_knowledge::CheckFailed{std::move(*email)};
}

} // namespace mirtel::settings
