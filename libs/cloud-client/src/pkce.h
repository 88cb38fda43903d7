#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <string>

namespace mirtel::cloud_client {

// `byte_count` bytes from the operating system's random source as base64url
// without padding (32 bytes give 43 characters, 16 bytes 22). Fails with
// "no randomness: {}".
support::Result<std::string> random_text(std::size_t byte_count);

// The proof key of one sign-in (method S256).
struct Pkce {
    // random_text of 32 bytes; stays in memory and goes only to the token
    // endpoint.
    std::string verifier;

    // A new verifier from the random source.
    static support::Result<Pkce> make();

    // base64url without padding of the SHA-256 digest of the verifier.
    std::string code_challenge() const;
};

} // namespace mirtel::cloud_client
