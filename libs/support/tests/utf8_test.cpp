/*
 * Checks the validating, repairing, decoding and encoding of UTF-8 against fixed strings. One
 * table drives both the validator and the repairer, so each row says of the same bytes whether
 * they are accepted and what they become.
 */
#include "mirtel/support/utf8.h"

#include <gtest/gtest.h>

namespace mirtel::support {
namespace {

struct Utf8Case {
    std::string_view name;
    std::string_view bytes;
    bool valid;
    std::string_view replaced; // to_valid_utf8
};

// A sequence that begins well but breaks off gives one U+FFFD for its whole beginning: F0 9F 98
// before "x" becomes one. Where the second byte cannot follow its lead, each byte is replaced
// alone: ED A0 80 becomes three.
Utf8Case const utf8_cases[] = {
    {"empty", "", true, ""},
    {"ascii", "abc", true, "abc"},
    {"two, three and four bytes", "\u00E8\u201E\U0001F600", true, "\u00E8\u201E\U0001F600"},
    {"largest scalar", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"lone continuation",
     "a\x80"
     "b",
     false,
     "a\uFFFD"
     "b"},
    {"overlong slash", "\xC0\xAF", false, "\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", false, "\uFFFD\uFFFD\uFFFD"},
    {"surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"truncated at the end", "ok\xE2\x80", false, "ok\uFFFD"},
    {"truncated before ascii", "\xF0\x9F\x98x", false, "\uFFFDx"},
    {"invalid lead", "\xFE\xFF", false, "\uFFFD\uFFFD"},
    {"DEL and NUL are well-formed", std::string_view("\x7f\0", 2), true, std::string_view("\x7f\0", 2)},
};

TEST(Utf8, ValidatesStrictlyAndReplacesMaximalSubparts) {
    for (auto const& c : utf8_cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(to_valid_utf8(c.bytes), c.replaced) << c.name;
    }
}

TEST(Utf8, LastScalar) {
    EXPECT_EQ(last_scalar(""), std::nullopt);
    EXPECT_EQ(last_scalar("a"), U'a');
    EXPECT_EQ(last_scalar("wait\u2026"), U'\u2026');
    EXPECT_EQ(last_scalar("x\U0001F600"), U'\U0001F600');
    // Malformed bytes at the end give no scalar at all; the search does not fall back to the "x"
    // before them.
    EXPECT_EQ(last_scalar("x\xE2\x80"), std::nullopt);
    EXPECT_EQ(last_scalar("x\x80"), std::nullopt);
}

TEST(Utf8, AppendRoundTripsThroughDecode) {
    // Covers encoded lengths of one to four bytes. U+FFFD is also what repair puts in for bad
    // bytes, but properly encoded it must still decode as well-formed.
    for (char32_t scalar : {U'\0', U'A', U'\u00FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string bytes;
        append_utf8(bytes, scalar);
        DecodedScalar const decoded = decode_utf8(bytes, 0);
        EXPECT_TRUE(decoded.well_formed);
        EXPECT_EQ(decoded.scalar, scalar);
        EXPECT_EQ(decoded.length, bytes.size());
    }
}

} // namespace
} // namespace mirtel::support
