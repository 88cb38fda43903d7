/*
 * Checks base64 in the standard alphabet with padding and in the URL alphabet without it. One
 * table drives encoding and decoding for both; two lists of refused texts pin down how strict the
 * decoders are, and the last test fixes the exact wording of their errors.
 */
#include "mirtel/support/base64.h"

#include "mirtel/support/text.h"

#include <gtest/gtest.h>

namespace mirtel::support {
namespace {

struct EncodingCase {
    std::string_view bytes;
    std::string_view standard;
    std::string_view url;
};

// FB FF splits into the 6-bit values 62, 63 and 60, which reach the two characters where the
// alphabets differ. The last row gives its length because its leading zero bytes would otherwise
// end the text at once.
constexpr EncodingCase encoding_cases[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xFB\xFF", "+/8=", "-_8"},
    {"\xFB\xEF\xBE", "++++", "----"},
    {std::string_view("\0\0\0\xFF", 4), "AAAA/w==", "AAAA_w"},
};

TEST(Base64, EncodesAndDecodesBothAlphabets) {
    for (auto const& c : encoding_cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.standard);
        EXPECT_EQ(base64url_encode(c.bytes), c.url);
        EXPECT_EQ(base64_decode(c.standard), c.bytes) << c.standard;
        EXPECT_EQ(base64url_decode(c.url), c.bytes) << c.url;
    }
}

TEST(Base64, EncodedLengthIsFourPerStartedGroup) {
    std::string const bytes(1000, '\x7F');
    // 1000 bytes are 333 full groups and one byte over: 334 groups of 4 with padding, 333 * 4 + 2
    // = 1334 characters without.
    EXPECT_EQ(base64_encode(bytes).size(), 4 * 334u);
    EXPECT_EQ(base64url_encode(bytes).size(), 1334u);
}

// In "Zh==" the h stands for 100001, but one byte uses only its first two bits; the other four
// must be zero, as in "Zg==".
TEST(Base64, StandardDecoderRefusesWhatAnEncoderCannotWrite) {
    std::string_view const invalid[] = {
        "Zg",         // padding missing
        "Zg=",        // padding incomplete
        "Zh==",       // stray bits under the padding
        "Zm9=",       // stray bits under one "="
        "Z===",       // three padding characters
        "====",       // padding only
        "Zg==Zg==",   // padding inside
        "Z=g=",       // padding between symbols
        "Zm9\n",      // line break
        "Zm 9",       // blank
        "Zm-v",       // URL-safe character
        "Zm_v",       // URL-safe character
        "Zm\xC3\xA9", // not ASCII
    };
    for (auto const text : invalid)
        EXPECT_FALSE(base64_decode(text).has_value()) << quoted(text);
}

// A lone character at the end carries 6 bits, too few for a byte, so no length of 4n + 1 can be
// right.
TEST(Base64, UrlDecoderRefusesPaddingStrayBitsAndLoneCharacters) {
    std::string_view const invalid[] = {
        "Zg==",  // padding
        "Zm8=",  // padding
        "Z",     // 4n + 1 characters
        "Zm9vY", // 4n + 1 characters
        "Zh",    // stray bits
        "Zm9",   // stray bits
        "+/8",   // standard alphabet
        "Zm 9",  // blank
    };
    for (auto const text : invalid)
        EXPECT_FALSE(base64url_decode(text).has_value()) << quoted(text);
}

TEST(Base64, DecoderErrorsDescribeTheFault) {
    // Three characters are reported for their length, not for the padding. Offsets in the other
    // messages count from zero.
    EXPECT_EQ(base64_decode("Zg=").error(), "the length is not a multiple of 4");
    EXPECT_EQ(base64_decode("Zh==").error(), "stray bits in the last character");
    EXPECT_EQ(base64_decode("Zm-v").error(), "invalid character at offset 2");
    EXPECT_EQ(base64_decode("Zg==Zg==").error(), "padding at offset 2");
    EXPECT_EQ(base64url_decode("Zm9vY").error(), "the length leaves a lone character at the end");
}

} // namespace
} // namespace mirtel::support
