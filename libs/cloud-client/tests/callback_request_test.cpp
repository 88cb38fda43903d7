/*
 * Gives raw HTTP request text to callback_request::parse and compares the result with the Code,
 * Error or NotCallback expected for it.
 */
#include "callback_request.h"

#include "mirtel/support/text.h"

#include <gtest/gtest.h>

namespace mirtel::cloud_client {
namespace {

using callback_request::Code;
using callback_request::Error;
using callback_request::NotCallback;

// Only the path and query of the first line count, and that line may end in CRLF, a bare LF or
// nothing. Values are decoded, so "a+b%20c" gives "a b c", but names are not, so "%63ode" is not
// "code". The first "code" with a value wins: "code&code=real" gives "real", while "code=" counts
// as an empty value. An error wins over a code and may lack a state, but a code without a state is
// NotCallback.
TEST(CallbackRequest, ReadsTheRequestLineOnly) {
    struct Case {
        std::string_view request;
        CallbackRequest expected;
    };
    Case const cases[] = {
        {"GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: localhost\r\n\r\n", Code{"abc", "xyz"}},
        {"GET /callback?state=xyz&code=abc HTTP/1.1\r\n\r\n", Code{"abc", "xyz"}},
        {"GET /callback?code=a+b%20c&state=%7E%2d HTTP/1.1\r\n\r\n", Code{"a b c", "~-"}},
        {"GET /callback?code=first&code=second&state=s HTTP/1.1\r\n\r\n", Code{"first", "s"}},
        {"GET /callback?code&code=real&state=s HTTP/1.1\r\n\r\n", Code{"real", "s"}},
        {"GET /callback?code=&state= HTTP/1.1\r\n\r\n", Code{"", ""}},
        {"GET /callback?code=c&state=s", Code{"c", "s"}},
        {"GET /callback?code=c&state=s\nHost: x\n\n", Code{"c", "s"}},
        {"GET /callback?error=access_denied&state=s HTTP/1.1\r\n\r\n", Error{"access_denied", "s"}},
        {"GET /callback?error=access_denied HTTP/1.1\r\n\r\n", Error{"access_denied", std::nullopt}},
        {"GET /callback?code=c&state=s&error=a%20b HTTP/1.1\r\n\r\n", Error{"a b", "s"}},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", NotCallback{}},
        {"POST /callback?code=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"get /callback?code=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET /callback/?code=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET /callback HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET /callback?code=c HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET /callback?state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET /callback?%63ode=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET  /callback?code=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
        {"GET", NotCallback{}},
        {"", NotCallback{}},
        {"\r\nGET /callback?code=c&state=s HTTP/1.1\r\n\r\n", NotCallback{}},
    };
    // The quoted request names the failing row and keeps its line breaks from splitting the
    // message.
    for (auto const& c : cases)
        EXPECT_EQ(callback_request::parse(c.request), c.expected) << support::quoted(c.request);
}

} // namespace
} // namespace mirtel::cloud_client
