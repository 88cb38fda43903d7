#pragma once

// What the cloud client's tests share: a home directory of their own, file
// helpers, a clock the test moves, and the pieces of token answers.

#include "mirtel/cloud_client/browser_sign_in.h"
#include "mirtel/configuration/configuration_directory.h"
#include "mirtel/support/base64.h"

#include "loopback.h"
#include "percent_encoding.h"
#include "temporary_directory.h"

#include <openssl/evp.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace mirtel::cloud_client::test_support {

// A fresh directory standing in for the user's home; removed with all it holds.
class TemporaryHome {
public:
    std::filesystem::path const& path() const { return directory_.path(); }
    std::filesystem::path account_file() const {
        return configuration::ConfigurationDirectory::of_home(path()).account_file();
    }

private:
    support::test_fixtures::TemporaryDirectory directory_{"mirtel-home"};
};

using support::test_fixtures::contents_of;
using support::test_fixtures::write_file;

inline unsigned mode_of(std::filesystem::path const& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// An http URL on 127.0.0.1 at a port that was free a moment ago, where
// nothing listens.
inline std::string closed_port_url() {
    std::optional<support::UniqueFd> const probe = support::test_fixtures::bound_loopback_socket(0);
    std::uint16_t const port = probe ? support::test_fixtures::bound_port(probe->get()) : 0;
    return "http://127.0.0.1:" + std::to_string(port);
}

using support::test_fixtures::has_ipv6_loopback;

// True when a listener could bind `port` on 127.0.0.1 now, and on ::1 where
// the machine has it, as the sign-in's own listener binds it.
inline bool port_is_free(std::uint16_t port) {
    for (int const family : {AF_INET, AF_INET6}) {
        if (family == AF_INET6 && !has_ipv6_loopback())
            continue;
        if (!support::test_fixtures::bound_loopback_socket(port, {.family = family, .reuse_address = true}))
            return false;
    }
    return true;
}

// The sign-in ports lie in the range the system draws client ports from, so
// a connection elsewhere on the machine (another test's, lingering in
// TIME_WAIT for up to a minute) can hold one for a while. Tests that expect
// particular ports wait for all three to be free; false if they never are.
inline bool wait_for_free_sign_in_ports(std::chrono::seconds limit = std::chrono::seconds(75)) {
    auto const give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::all_of(std::begin(sign_in_ports), std::end(sign_in_ports), port_is_free))
            return true;
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// A monotonic clock that moves only when the test says so.
class TestClock {
public:
    std::chrono::steady_clock::time_point now() const {
        std::lock_guard const lock(mutex_);
        return now_;
    }
    void advance(std::chrono::nanoseconds step) {
        std::lock_guard const lock(mutex_);
        now_ += step;
    }

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

// The decoded value of the first `name` parameter of a query or a form body
// ("a=1&b=2"); empty when there is none.
inline std::string parameter_value(std::string_view pairs, std::string_view name) {
    std::string const key = std::string(name) + "=";
    while (!pairs.empty()) {
        std::string_view const pair = pairs.substr(0, pairs.find('&'));
        if (pair.starts_with(key))
            return percent_decode(pair.substr(key.size()));
        pairs.remove_prefix(std::min(pairs.size(), pair.size() + 1));
    }
    return {};
}

// The S256 code challenge of a PKCE verifier, made independently of the client.
inline std::string sha256_base64url(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return support::base64url_encode(std::string_view(reinterpret_cast<char const*>(digest), length));
}

// An unsigned ID token whose payload is `claims_json`.
inline std::string id_token_with_claims(std::string_view claims_json) {
    return support::base64url_encode(R"({"alg":"RS256","typ":"JWT"})") + "." + support::base64url_encode(claims_json) +
           ".c2lnbmF0dXJl";
}

} // namespace mirtel::cloud_client::test_support
