/*
 * Pins percent-encoding and decoding with tables of input and expected text, which also show that
 * the two are not exact inverses: encoding writes a space as %20, while decoding reads both %20
 * and + as a space.
 */
#include "percent_encoding.h"

#include <gtest/gtest.h>

namespace mirtel::cloud_client {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    struct Case {
        std::string_view text;
        std::string_view encoded;
    };
    // The case with raw bytes passes its length, since the NUL at its start would otherwise end
    // the literal.
    Case const cases[] = {
        {"http://localhost:47831/callback", "http%3A%2F%2Flocalhost%3A47831%2Fcallback"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"},
        {"a b+c&d=e?f#g%h", "a%20b%2Bc%26d%3De%3Ff%23g%25h"},
        {"€", "%E2%82%AC"},
        {std::string_view("\0\x7F\xFF", 3), "%00%7F%FF"},
        {"", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(percent_encode(c.text), c.encoded);
}

TEST(PercentDecode, DecodesPlusAndHexPairsAndKeepsOtherPercentSigns) {
    struct Case {
        std::string_view text;
        std::string_view decoded;
    };
    // In %%41 the first % has no hex pair after it and stays, then %41 gives A. The byte FF is not
    // UTF-8 on its own and becomes U+FFFD.
    Case const cases[] = {
        {"a+b%20c", "a b c"}, {"%zz", "%zz"},     {"%4", "%4"}, {"end%", "end%"},      {"%%41", "%A"},
        {"%e2%82%ac", "€"},   {"%E2%82%AC", "€"}, {"%2B", "+"}, {"%FF%41", "\uFFFDA"}, {"plain", "plain"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

} // namespace
} // namespace mirtel::cloud_client
