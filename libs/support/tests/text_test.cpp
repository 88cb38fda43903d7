/*
 * Checks the text helpers: trimming Unicode white space, turning blank text into no value,
 * escaping text for display and wording a list of choices. Quoted adds surrounding quotes and
 * escapes quotes and backslashes, while with_control_characters_escaped leaves those two alone;
 * control characters, bidirectional controls and malformed bytes are escaped by both.
 */
#include "mirtel/support/text.h"

#include <gtest/gtest.h>

namespace mirtel::support {
namespace {

using namespace std::string_view_literals;

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // Zero width space and the Mongolian vowel separator do not have Unicode's white space
    // property, so they stay. A byte that is not valid UTF-8 also survives while the blanks around
    // it go.
    Case const cases[] = {
        {"", ""},
        {"   ", ""},
        {"\u3000\u00A0", ""},
        {"\u2003scan a document\n", "scan a document"},
        {"\t\v\f\r\x20\u0085\u1680\u2000\u200A\u2028\u2029\u202F\u205F word \u3000", "word"},
        {"inner  \u00A0 blanks", "inner  \u00A0 blanks"},
        {"ends in zero width space\u200B", "ends in zero width space\u200B"},
        {"\u180Emongolian vowel separator", "\u180Emongolian vowel separator"},
        {"  \xFF  ", "\xFF"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(trim_white_space(c.text), c.expected) << quoted(c.text);
}

TEST(NonEmpty, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(non_empty(" \u00A0notes.md\u3000\n"), "notes.md");
    EXPECT_EQ(non_empty("a b"), "a b");
    // Text made only of white space gives no value, not an empty string.
    EXPECT_EQ(non_empty(" \t\u2028 "), std::nullopt);
    EXPECT_EQ(non_empty(""), std::nullopt);
}

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The length 4 keeps the NUL in its row. In the bad byte row, C3 opens a two-byte UTF-8
    // sequence that the following space does not complete, so it is shown as a byte and not as a
    // code point. The last row holds characters that border the escaped ranges, such as U+2070
    // just after U+2069, and must pass unchanged.
    Case const cases[] = {
        {"", R"("")"},
        {"Ctrl+Foo", R"("Ctrl+Foo")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"line\nfeed\ttab\rreturn", R"("line\nfeed\ttab\rreturn")"},
        {std::string_view("nul\0", 4), R"("nul\0")"},
        {"\x1b[0m\x7f\u0085", R"("\u{1b}[0m\u{7f}\u{85}")"},
        {"città «x» ‘y’", R"("città «x» ‘y’")"},
        {"bad \xC3 byte", R"("bad \xc3 byte")"},
        {"\u202Etxt.exe\u202C", R"("\u{202e}txt.exe\u{202c}")"},
        {"\u202A\u202B\u202D \u2066\u2067\u2068\u2069 \u200E\u200F\u061C",
         R"("\u{202a}\u{202b}\u{202d} \u{2066}\u{2067}\u{2068}\u{2069} \u{200e}\u{200f}\u{61c}")"},
        {"\u200D\u2029\u2070 zero-width joiner, paragraph separator, superscript",
         "\"\u200D\u2029\u2070 zero-width joiner, paragraph separator, superscript\""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(quoted(c.text), c.expected);
}

TEST(WithControlCharactersEscaped, EscapesThemAsQuotedDoesAndNothingElse) {
    // The pair C3 A9 is a whole character and stays, while the lone C3 at the end is escaped.
    EXPECT_EQ(with_control_characters_escaped("say \"C:\\x\"\t\x1b[2J\x07\0 caf\xc3\xa9 \xc3"sv),
              R"(say "C:\x"\t\u{1b}[2J\u{7}\0 café \xc3)");
    // A line feed is escaped here, so text imitating a second message stays on one line.
    EXPECT_EQ(with_control_characters_escaped(":9\nmirtel: the display went away \u2067x\u2069"),
              R"(:9\nmirtel: the display went away \u{2067}x\u{2069})");
}

TEST(ExpectedOneOf, ListsTheTextsAsReadersWordThem) {
    std::string_view const one[] = {"only"};
    std::string_view const two[] = {"click", "manual"};
    std::string_view const three[] = {"a", "b", "c"};
    // One choice stands alone, two are joined by "or", and three take the "one of" form with
    // commas.
    EXPECT_EQ(expected_one_of(one), "`only`");
    EXPECT_EQ(expected_one_of(two), "`click` or `manual`");
    EXPECT_EQ(expected_one_of(three), "one of `a`, `b`, `c`");
}

} // namespace
} // namespace mirtel::support
