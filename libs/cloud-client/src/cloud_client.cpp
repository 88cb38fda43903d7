/*
 * Keeps a user's session with the cloud API going. Signing in puts the refresh token in the
 * account file and the access token in memory. Each API call first obtains an access token,
 * renewed through the token endpoint when it is absent or close to expiry, and a refused call is
 * tried once more. Other processes may change the account file, so every renewal reads it afresh.
 * The access token is read and written only under access_token_mutex_.
 */
#include "mirtel/cloud_client/cloud_client.h"

#include "mirtel/cloud_protocol/error_response.h"

#include "stored_account.h"

#include <algorithm>

namespace mirtel::cloud_client {

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond the life of any real token, and small enough that adding it to a
// monotonic time point cannot overflow.
constexpr std::chrono::seconds longest_token_life = std::chrono::years(10);

// A refresh token refused as no longer valid, then once more after another
// Mirtel process replaced it: at most this many refreshes in a row.
constexpr int most_refresh_attempts = 2;

bool is_no_account(CloudError const& error) {
    return std::holds_alternative<cloud_error::NoAccount>(error);
}

// The error code in the body decides, not the HTTP status. A 502 with an HTML page from a proxy
// cannot be read as an ErrorResponse and becomes "the server answered HTTP 502". Only an
// Unauthorized code becomes NoAccount, which is what makes authorised_call renew the token.
CloudError api_error(int status, std::string_view body) {
    support::Result<cloud_protocol::ErrorResponse> const response =
        cloud_protocol::read_record<cloud_protocol::ErrorResponse>(body);
    if (!response)
        return cloud_error::Other{"the server answered HTTP " + std::to_string(status)};
    switch (response->error) {
    case cloud_protocol::ErrorCode::Unauthorized: return cloud_error::NoAccount{};
    case cloud_protocol::ErrorCode::InvalidRequest: return cloud_error::Other{"the server found the request invalid"};
    case cloud_protocol::ErrorCode::NotFound: return cloud_error::NotFound{};
    case cloud_protocol::ErrorCode::UnsupportedLanguage: return cloud_error::UnsupportedLanguage{};
    case cloud_protocol::ErrorCode::ProviderFailed: return cloud_error::Other{"a service behind the server failed"};
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new code is left out.
    return cloud_error::Other{"the server answered HTTP " + std::to_string(status)};
}

// A success status is not enough: a body that does not read as a Record is a failure too.
template <class Record>
CloudResult<Record> api_answer(HttpAnswer const& answer) {
    if (!answer.is_success())
        return std::unexpected(api_error(answer.status, answer.body));
    support::Result<Record> record = cloud_protocol::read_record<Record>(answer.body);
    if (!record)
        return other_error("the server's answer is not as expected: " + record.error());
    return std::move(*record);
}

// The account that replaced `refused_token` in the file since it was loaded:
// another Mirtel process may have refreshed or signed in meanwhile, and its
// newer token must not be thrown away. When the file still holds the refused
// token, the account is gone for good and the file is deleted.
CloudResult<StoredAccount> account_after_refusal(std::filesystem::path const& account_file,
                                                 std::string const& refused_token) {
    std::optional<StoredAccount> stored = MIRTEL_TRY(StoredAccount::load(account_file));
    if (!stored)
        return std::unexpected(cloud_error::NoAccount{});
    // A different token means the refusal concerned an outdated one, so the caller gets the newer
    // account to try.
    if (stored->refresh_token != refused_token)
        return std::move(*stored);
    // Once the file is gone, later renewals end in NoAccount at the load, without asking the
    // service again.
    MIRTEL_TRY(StoredAccount::delete_file(account_file));
    return std::unexpected(cloud_error::NoAccount{});
}

} // namespace

// A refresh and the stored account it was made with.
struct CloudClient::Renewal {
    // Kept beside the answer because the e-mail address is needed to save a rotated refresh token,
    // and the refresh does not supply it.
    StoredAccount account;
    TokenAnswer answer;
};

std::shared_ptr<CloudClient> CloudClient::make(configuration::CloudUrls urls, std::filesystem::path account_file,
                                               CloudClientSettings settings) {
    return std::shared_ptr<CloudClient>(new CloudClient(std::move(urls), std::move(account_file), std::move(settings)));
}

// http_client_ reads settings_, since the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so settings_ must stay declared before
// http_client_.
CloudClient::CloudClient(configuration::CloudUrls urls, std::filesystem::path account_file,
                         CloudClientSettings settings)
    : urls_(std::move(urls)), account_file_(std::move(account_file)), settings_(std::move(settings)),
      http_client_(settings_.http_limits) {}

// Nothing stored changes until the code, the ID token's e-mail address and the refresh token are
// all there, so a sign-in that fails before the save leaves an earlier account in place. No lock
// is held during the wait for the browser, and other calls can go on meanwhile.
CloudResult<std::string> CloudClient::sign_in(configuration::Language language) {
    support::Result<AuthorizationCode> const code =
        sign_in_with_browser(urls_.auth, CLIENT_ID, language, settings_.browser_sign_in);
    if (!code)
        return other_error(code.error());
    TokenAnswer const answer = MIRTEL_TRY(token_endpoint::exchange_code(http_client_, urls_.auth, CLIENT_ID, *code));
    if (!answer.id_token)
        return other_error("the sign-in gave no ID token");
    std::string email = MIRTEL_TRY(id_token_email(*answer.id_token));
    // Without a refresh token the session could not outlast its first access token, so this counts
    // as a failed sign-in.
    if (!answer.refresh_token)
        return other_error("the sign-in gave no refresh token");
    MIRTEL_TRY(StoredAccount{email, *answer.refresh_token}.save(account_file_));
    keep_access_token(answer);
    return email;
}

// The token in memory goes first, so it is dropped even when deleting the file fails. In that case
// the remaining file can still renew a token for a later call.
CloudResult<void> CloudClient::sign_out() {
    forget_access_token();
    return StoredAccount::delete_file(account_file_);
}

// Answers from the file alone, without asking the service, so an address can come back for an
// account whose refresh token has since been revoked.
CloudResult<std::optional<std::string>> CloudClient::signed_in_email() const {
    std::optional<StoredAccount> stored = MIRTEL_TRY(StoredAccount::load(account_file_));
    if (!stored)
        return std::nullopt;
    return std::move(stored->email);
}

// No body makes this a GET; the calls below pass a JSON record and become POSTs.
CloudResult<cloud_protocol::Account> CloudClient::account() {
    return authorised_call<cloud_protocol::Account>("/v1/account", std::nullopt);
}

CloudResult<cloud_protocol::Transcription>
CloudClient::transcription(cloud_protocol::TranscriptionRequest const& request) {
    return authorised_call<cloud_protocol::Transcription>("/v1/transcriptions", cloud_protocol::write_record(request));
}

CloudResult<cloud_protocol::Speech> CloudClient::speech(cloud_protocol::SpeechRequest const& request) {
    return authorised_call<cloud_protocol::Speech>("/v1/speech", cloud_protocol::write_record(request));
}

CloudResult<cloud_protocol::Guidance> CloudClient::guidance(cloud_protocol::GuidanceRequest const& request) {
    return authorised_call<cloud_protocol::Guidance>("/v1/guidance", cloud_protocol::write_record(request));
}

// A refused access token may have been revoked early: the call gets one more
// chance with a renewed token, and only after that refusal.
template <class Record>
CloudResult<Record> CloudClient::authorised_call(std::string_view path, std::optional<std::string> const& body) {
    std::string token = MIRTEL_TRY(fresh_access_token());
    CloudResult<Record> result = call<Record>(path, body, token);
    if (result || !is_no_account(result.error()))
        return result;
    // Without this, fresh_access_token would hand out the refused token again for as long as its
    // expiry lies ahead.
    forget_access_token();
    token = MIRTEL_TRY(fresh_access_token());
    // This result is final: a second refusal reaches the caller as NoAccount.
    return call<Record>(path, body, token);
}

template <class Record>
CloudResult<Record> CloudClient::call(std::string_view path, std::optional<std::string> const& body,
                                      std::string const& token) {
    std::string const url = urls_.api + std::string(path);
    support::Result<HttpAnswer> const answer =
        body ? http_client_.post_json(url, token, *body) : http_client_.get(url, token);
    // Only a missing answer ends here. Error statuses count as answers and are sorted out by
    // api_answer.
    if (!answer)
        return other_error("Mirtel's server cannot be reached: " + answer.error());
    return api_answer<Record>(*answer);
}

// Holds the lock across the file and the token endpoint, so that threads
// needing a token at the same time wait for one refresh and share its token.
CloudResult<std::string> CloudClient::fresh_access_token() {
    std::lock_guard const lock(access_token_mutex_);
    // The margin makes a token count as expired a little early, so that it does not run out on its
    // way to the server.
    if (access_token_ && access_token_->expires > settings_.monotonic_now() + access_token_margin)
        return access_token_->token;
    Renewal const renewal = MIRTEL_TRY(renew_stored_account());
    // Saved before the access token is kept, because the service may no longer accept the old
    // refresh token. If saving fails, the call fails and the cached token stays as it was. An
    // answer without a refresh token leaves the file's one in use.
    if (std::optional<std::string> const& rotated = renewal.answer.refresh_token)
        MIRTEL_TRY(StoredAccount{renewal.account.email, *rotated}.save(account_file_));
    // Assigned directly: keep_access_token would lock the mutex this thread already holds, and
    // std::mutex is not recursive.
    access_token_ = AccessToken{renewal.answer.access_token, expiry_of(renewal.answer)};
    return access_token_->token;
}

CloudResult<CloudClient::Renewal> CloudClient::renew_stored_account() const {
    std::optional<StoredAccount> stored = MIRTEL_TRY(StoredAccount::load(account_file_));
    if (!stored)
        return std::unexpected(cloud_error::NoAccount{});
    StoredAccount account = std::move(*stored);
    // Suppose token A is refused while the file already holds B: the second attempt uses B. If B
    // is refused as well, the result is NoAccount, whatever the file holds by then.
    for (int attempt = 1;; ++attempt) {
        CloudResult<TokenAnswer> answer =
            token_endpoint::refresh(http_client_, urls_.auth, CLIENT_ID, account.refresh_token);
        if (answer)
            return Renewal{std::move(account), std::move(*answer)};
        // Other failures, such as an unreachable service, say nothing about the account, so the
        // file is left alone.
        if (!is_no_account(answer.error()))
            return std::unexpected(answer.error());
        // Also run after the last attempt, since this call is what deletes a file that still holds
        // the refused token.
        StoredAccount replacement = MIRTEL_TRY(account_after_refusal(account_file_, account.refresh_token));
        if (attempt == most_refresh_attempts)
            return std::unexpected(cloud_error::NoAccount{});
        account = std::move(replacement);
    }
}

void CloudClient::keep_access_token(TokenAnswer const& answer) {
    AccessToken token{answer.access_token, expiry_of(answer)};
    std::lock_guard const lock(access_token_mutex_);
    access_token_ = std::move(token);
}

void CloudClient::forget_access_token() {
    std::lock_guard const lock(access_token_mutex_);
    access_token_.reset();
}

// The lifetime is capped while still unsigned, so the cast cannot turn a huge value negative. 3600
// gives an hour from now; the largest 64-bit value gives ten years, 315569520 seconds. With 0 the
// token serves the call that fetched it but is not reused from memory.
Clock::time_point CloudClient::expiry_of(TokenAnswer const& answer) const {
    auto const longest = static_cast<std::uint64_t>(longest_token_life.count());
    auto const life = std::chrono::seconds(static_cast<std::int64_t>(std::min(answer.expires_in, longest)));
    return settings_.monotonic_now() + life;
}

} // namespace mirtel::cloud_client
