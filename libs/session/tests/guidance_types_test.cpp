/*
 * Checks that Request::parse strips Unicode white space from both ends, leaves the inside
 * unchanged, and gives no request when nothing remains.
 */
#include "mirtel/session/guidance_types.h"

#include <gtest/gtest.h>

namespace mirtel::session {
namespace {

TEST(Request, ParseTrimsUnicodeWhiteSpace) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> request;
    };
    // U+3000, U+00A0 and U+2003 are white space in Unicode; U+200B is not, so it stays at the end.
    Case const cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\u3000\u00A0", std::nullopt},
        {"\u2003scan a document\n", "scan a document"},
        {" two  words ", "two  words"},
        {"ends in zero width space\u200B", "ends in zero width space\u200B"},
    };
    for (auto const& c : cases) {
        auto const parsed = Request::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.request.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->text, *c.request);
        }
    }
}

} // namespace
} // namespace mirtel::session
