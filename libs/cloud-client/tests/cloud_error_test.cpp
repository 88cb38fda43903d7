/*
 * Checks that display_text gives a fixed sentence for the errors without a text and the carried
 * text for Other.
 */
#include "mirtel/cloud_client/cloud_error.h"

#include <gtest/gtest.h>

namespace mirtel::cloud_client {
namespace {

TEST(CloudError, DisplaysItsFixedTextOrTheTextItCarries) {
    struct Case {
        CloudError error;
        std::string_view text;
    };
    // The Other texts cover a line break, non-ASCII letters and an empty string: each comes back
    // unchanged, with no escaping and no substitute for the empty one.
    Case const cases[] = {
        {cloud_error::NoAccount{}, "no account is signed in"},
        {cloud_error::UnsupportedLanguage{}, "the service does not serve this language here"},
        {cloud_error::NotFound{}, "not found"},
        {cloud_error::Other{"the server answered HTTP 502"}, "the server answered HTTP 502"},
        {cloud_error::Other{"/home/a/account.json: line one\nnon-ASCII: č, è, ą"},
         "/home/a/account.json: line one\nnon-ASCII: č, è, ą"},
        {cloud_error::Other{""}, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(display_text(c.error), c.text);
}

} // namespace
} // namespace mirtel::cloud_client
