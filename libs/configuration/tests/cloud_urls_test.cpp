/*
 * Pins down how the two service base URLs are chosen: from a given value, from a pair of values,
 * and from the process environment. The tests climb in that order, from base_url, which settles
 * one value, through CloudUrls::of_environment, which combines two, to CloudUrls::read, which
 * fetches them itself. Blank values lead to the default, while unusable ones produce an error
 * naming the variable.
 */
#include "mirtel/configuration/cloud_urls.h"

#include "saved_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::configuration {
namespace {

TEST(CloudUrls, DefaultsAreHttpsHostsOnly) {
    for (std::string_view url : {default_api_base_url, default_auth_base_url}) {
        EXPECT_TRUE(url.starts_with("https://")) << url;
        EXPECT_EQ(url.find('/', 8), std::string_view::npos) << url;
    }
}

TEST(CloudUrls, BaseUrlResolvesOneValue) {
    constexpr std::string_view fallback = "https://api.example.test";
    struct Case {
        std::optional<std::string_view> value;
        std::string_view expected; // the URL, or the error message
        bool accepted;
    };
    Case const cases[] = {
        {std::nullopt, fallback, true},
        {"", fallback, true},
        {" \t\n ", fallback, true},
        {"  http://127.0.0.1:8080///  ", "http://127.0.0.1:8080", true},
        {"https://example.test/base/path/", "https://example.test/base/path", true},
        {"http://example.test", "http://example.test", true},
        {"HTTPS://example.test", R"(VARIABLE must be an http or https URL, not "HTTPS://example.test")", false},
        {"ftp://example.test", R"(VARIABLE must be an http or https URL, not "ftp://example.test")", false},
        {"api", R"(VARIABLE must be an http or https URL, not "api")", false},
        {"https://", R"(VARIABLE must be an http or https URL, not "https:")", false},
        {"///", R"(VARIABLE must be an http or https URL, not "")", false},
        {" x\"\t ", R"(VARIABLE must be an http or https URL, not "x\"")", false},
        {"a\tb", R"(VARIABLE must be an http or https URL, not "a\tb")", false},
    };
    // The ASSERT in each branch comes before the value or error is read, since reading the wrong
    // side of the result would be invalid. It also ends the test at the first case that goes the
    // wrong way.
    for (auto const& c : cases) {
        auto const url = base_url("VARIABLE", c.value, fallback);
        if (c.accepted) {
            ASSERT_TRUE(url) << c.value.value_or("(none)") << ": " << url.error();
            EXPECT_EQ(*url, c.expected);
        } else {
            ASSERT_FALSE(url) << c.value.value_or("(none)");
            EXPECT_EQ(url.error(), c.expected);
        }
    }
}

TEST(CloudUrls, OfEnvironmentReportsTheApiVariableFirst) {
    auto const defaults = CloudUrls::of_environment(std::nullopt, "  ");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->api, default_api_base_url);
    EXPECT_EQ(defaults->auth, default_auth_base_url);

    // Both values are bad here, yet only the API variable is named. The next case has a good API
    // value, which lets the auth error come through.
    auto const both_refused = CloudUrls::of_environment("api", "auth");
    ASSERT_FALSE(both_refused);
    EXPECT_EQ(both_refused.error(), R"(MIRTEL_API_BASE_URL must be an http or https URL, not "api")");

    auto const auth_refused = CloudUrls::of_environment("http://127.0.0.1:1/", "auth");
    ASSERT_FALSE(auth_refused);
    EXPECT_EQ(auth_refused.error(), R"(MIRTEL_AUTH_BASE_URL must be an http or https URL, not "auth")");
}

TEST(CloudUrls, ReadTakesTheProcessEnvironment) {
    SavedEnvironment const environment{"MIRTEL_API_BASE_URL", "MIRTEL_AUTH_BASE_URL"};
    environment.set({});
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(CloudUrls::read(), (CloudUrls{std::string(default_api_base_url), std::string(default_auth_base_url)}));

    environment.set(
        {{"MIRTEL_API_BASE_URL", " http://127.0.0.1:9000/ "}, {"MIRTEL_AUTH_BASE_URL", "http://127.0.0.1:9001"}});
    EXPECT_EQ(CloudUrls::read(), (CloudUrls{"http://127.0.0.1:9000", "http://127.0.0.1:9001"}));

    // A value that is not UTF-8 counts as unset.
    environment.set({{"MIRTEL_API_BASE_URL", "http://127.0.0.1:9000"}, {"MIRTEL_AUTH_BASE_URL", "http://\xff"}});
    // The API value still applies: falling back is decided for each variable separately.
    EXPECT_EQ(CloudUrls::read(), (CloudUrls{"http://127.0.0.1:9000", std::string(default_auth_base_url)}));
}

} // namespace
} // namespace mirtel::configuration
