#pragma once

#include "mirtel/cloud_client/browser_sign_in.h"
#include "mirtel/cloud_client/cloud_error.h"
#include "mirtel/cloud_client/http_client.h"
#include "mirtel/cloud_client/token_endpoint.h"
#include "mirtel/cloud_protocol/account.h"
#include "mirtel/cloud_protocol/guidance.h"
#include "mirtel/cloud_protocol/guidance_request.h"
#include "mirtel/cloud_protocol/voice.h"
#include "mirtel/configuration/cloud_urls.h"
#include "mirtel/configuration/language.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::cloud_client {

// This program's OAuth client identifier at the sign-in service: public (the
// client has no secret) and sent with the authorize URL and both token
// requests. The service's operator assigns the real value, 26 lower-case
// letters and digits; this is a placeholder of that form until then.
inline constexpr std::string_view CLIENT_ID = "mirteldesktopplaceholder00";

// An access token is used only while more than this much of it remains.
inline constexpr std::chrono::seconds access_token_margin{60};

struct CloudClientSettings {
    // How the browser sign-in opens the browser and how long it waits.
    BrowserSignInSettings browser_sign_in;
    HttpClientLimits http_limits;
    // The monotonic clock that access tokens expire on.
    std::function<std::chrono::steady_clock::time_point()> monotonic_now = std::chrono::steady_clock::now;
};

// The process's one client of the cloud API and its sign-in service. It has
// no thread of its own: each operation blocks its caller's thread until it is
// finished, and any number of threads may call at once (the client is shared
// through a std::shared_ptr). The short-lived access token is kept in memory
// under one mutex and renewed with the refresh token of account.json; the
// cloud calls themselves run outside the lock, several at a time.
class CloudClient {
public:
    static std::shared_ptr<CloudClient> make(configuration::CloudUrls urls, std::filesystem::path account_file,
                                             CloudClientSettings settings = {});

    CloudClient(CloudClient const&) = delete;
    CloudClient& operator=(CloudClient const&) = delete;

    // Signs in through the browser, with the sign-in pages in `language`;
    // stores the account (replacing any earlier one) and gives its e-mail
    // address. Blocks for as long as the browser sign-in waits.
    CloudResult<std::string> sign_in(configuration::Language language);
    // Forgets the access token and deletes account.json; signed out already
    // is success.
    CloudResult<void> sign_out();
    // The e-mail address in account.json; none when no account is stored.
    // Reads the file only: no lock, no request.
    CloudResult<std::optional<std::string>> signed_in_email() const;

    // The four calls of the cloud API. Each renews the access token first when
    // needed, and when the API refuses the token it renews it once more and
    // sends the call a second time; NoAccount means no usable account.
    CloudResult<cloud_protocol::Account> account();
    CloudResult<cloud_protocol::Transcription> transcription(cloud_protocol::TranscriptionRequest const& request);
    CloudResult<cloud_protocol::Speech> speech(cloud_protocol::SpeechRequest const& request);
    CloudResult<cloud_protocol::Guidance> guidance(cloud_protocol::GuidanceRequest const& request);

private:
    struct AccessToken {
        std::string token;
        std::chrono::steady_clock::time_point expires;
    };
    struct Renewal;

    CloudClient(configuration::CloudUrls urls, std::filesystem::path account_file, CloudClientSettings settings);

    template <class Record>
    CloudResult<Record> authorised_call(std::string_view path, std::optional<std::string> const& body);
    template <class Record>
    CloudResult<Record> call(std::string_view path, std::optional<std::string> const& body, std::string const& token);

    CloudResult<std::string> fresh_access_token();
    CloudResult<Renewal> renew_stored_account() const;
    void keep_access_token(TokenAnswer const& answer);
    void forget_access_token();
    std::chrono::steady_clock::time_point expiry_of(TokenAnswer const& answer) const;

    configuration::CloudUrls urls_;
    std::filesystem::path account_file_;
    CloudClientSettings settings_;
    HttpClient http_client_;
    std::mutex access_token_mutex_;
    std::optional<AccessToken> access_token_; // guarded by access_token_mutex_
};

} // namespace mirtel::cloud_client
