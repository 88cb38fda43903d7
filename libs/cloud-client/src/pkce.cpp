/*
 * Creates the random verifier for a sign-in and derives the challenge from it by hashing. The
 * challenge is computed afresh on each call, so it always matches the verifier currently held.
 */
#include "pkce.h"

#include "mirtel/support/base64.h"
#include "mirtel/support/random.h"

#include <openssl/sha.h>

#include <cstdint>
#include <vector>

namespace mirtel::cloud_client {

support::Result<std::string> random_text(std::size_t byte_count) {
    std::vector<std::uint8_t> bytes(byte_count);
    if (support::Result<void> filled = support::fill_with_random_bytes(bytes); !filled)
        return std::unexpected("no randomness: " + filled.error());
    return support::base64url_encode(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
}

support::Result<Pkce> Pkce::make() {
    std::string verifier = MIRTEL_TRY(random_text(32));
    return Pkce{std::move(verifier)};
}

std::string Pkce::code_challenge() const {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Hashes the verifier's base64url characters, not the 32 random bytes behind them; the 32-byte
    // digest again encodes to 43 characters.
    SHA256(reinterpret_cast<unsigned char const*>(verifier.data()), verifier.size(), digest);
    return support::base64url_encode(std::string_view(reinterpret_cast<char const*>(digest), sizeof digest));
}

} // namespace mirtel::cloud_client
