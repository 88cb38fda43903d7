/*
 * Checks random text and PKCE values by length and alphabet, since random output has no fixed
 * expected text, and checks the challenge against a published pair as well.
 */
#include "pkce.h"

#include <gtest/gtest.h>

namespace mirtel::cloud_client {
namespace {

bool is_base64url(std::string_view text) {
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
           std::string_view::npos;
}

TEST(RandomText, IsBase64urlOfTheRequestedNumberOfBytes) {
    struct Case {
        std::size_t byte_count;
        std::size_t length;
    };
    // Unpadded base64 needs 4/3 of the byte count, rounded up: 32 bytes give 43 characters, 16
    // give 22 and 300 give exactly 400.
    Case const cases[] = {{32, 43}, {16, 22}, {0, 0}, {300, 400}};
    for (auto const& c : cases) {
        support::Result<std::string> const text = random_text(c.byte_count);
        ASSERT_TRUE(text.has_value()) << text.error();
        EXPECT_EQ(text->size(), c.length);
        EXPECT_TRUE(is_base64url(*text)) << *text;
    }
    EXPECT_NE(random_text(16), random_text(16));
}

TEST(Pkce, ChallengeIsTheBase64urlSha256OfTheVerifier) {
    // The worked example of RFC 7636, appendix B.
    Pkce const pkce{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"};
    EXPECT_EQ(pkce.code_challenge(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    support::Result<Pkce> const made = Pkce::make();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->verifier.size(), 43u);
    // A SHA-256 digest has 32 bytes, hence 43 characters again.
    EXPECT_EQ(made->code_challenge().size(), 43u);
}

} // namespace
} // namespace mirtel::cloud_client
