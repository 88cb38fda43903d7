#include "pkce.h"

#include "mirtel/support/base64.h"

#include "os_error.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

namespace mirtel::cloud_client {

support::Result<std::string> random_text(std::size_t byte_count) {
    static constexpr std::size_t largest_request = 256;
    std::string bytes(byte_count, '\0');
    std::size_t filled = 0;
    while (filled < byte_count) {
        std::size_t const wanted = std::min(largest_request, byte_count - filled);
        ssize_t const got = getrandom(bytes.data() + filled, wanted, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected("no randomness: " + os_error_text(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return support::base64url_encode(bytes);
}

support::Result<Pkce> Pkce::make() {
    std::string verifier = MIRTEL_TRY(random_text(32));
    return Pkce{std::move(verifier)};
}

std::string Pkce::code_challenge() const {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(verifier.data()), verifier.size(), digest);
    return support::base64url_encode(std::string_view(reinterpret_cast<char const*>(digest), sizeof digest));
}

} // namespace mirtel::cloud_client
