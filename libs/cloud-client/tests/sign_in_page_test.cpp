/*
 * Checks the two texts that a browser sign-in shows or opens: the HTML page that reports the
 * result, and the authorization URL that starts the flow.
 */
#include "mirtel/cloud_client/browser_sign_in.h"

#include "sign_in_page.h"

#include <gtest/gtest.h>

namespace mirtel::cloud_client {
namespace {

using configuration::Language;

TEST(SignInPage, IsOneLineOfHtmlWithTheLanguagesWords) {
    // The whole page is compared once, so a line break or a changed attribute fails here. The
    // other languages then need only their own fragments checked.
    EXPECT_EQ(sign_in_page_texts[Language::English].page(Language::English, true),
              "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Mirtel</title></head>"
              "<body style=\"background:#111317;color:#F4F1E8;font-family:sans-serif;text-align:center;"
              "padding-top:20vh\"><h1>You are signed in to Mirtel</h1><p style=\"font-size:1.3em\">"
              "You can close this page and go back to Mirtel's settings.</p></body></html>");
    std::string const lithuanian_failure = sign_in_page_texts[Language::Lithuanian].page(Language::Lithuanian, false);
    EXPECT_NE(lithuanian_failure.find("<html lang=\"lt\">"), std::string::npos);
    EXPECT_NE(lithuanian_failure.find("<h1>Nepavyko prisijungti prie Mirtel</h1><p style=\"font-size:1.3em\">"
                                      "Uždarykite šį puslapį ir bandykite dar kartą Mirtel nustatymuose.</p>"),
              std::string::npos);
    EXPECT_NE(sign_in_page_texts[Language::Italian]
                  .page(Language::Italian, false)
                  .find("<h1>Accesso a Mirtel non riuscito</h1>"),
              std::string::npos);
}

TEST(AuthorizeUrl, CarriesTheEncodedValuesAndTheLanguage) {
    std::string const expected_start =
        "https://auth.example/base/oauth2/authorize?response_type=code&client_id=abc123"
        "&redirect_uri=http%3A%2F%2Flocalhost%3A47832%2Fcallback&scope=openid%20email%20profile"
        "&state=st-_Z&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256";
    // Everything but the language is fixed, so the three URLs can differ only in their ending. The
    // redirect URI goes in unencoded and must come out with its colons and slashes escaped.
    auto url = [](Language language) {
        return authorize_url("https://auth.example/base", "abc123", redirect_uri(47832), "st-_Z",
                             "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", language);
    };
    EXPECT_EQ(url(Language::Italian), expected_start + "&lang=it");
    EXPECT_EQ(url(Language::English), expected_start + "&lang=en");
    // Lithuanian adds no lang parameter at all; comparing the full string proves that nothing
    // follows the challenge method.
    EXPECT_EQ(url(Language::Lithuanian), expected_start);
}

} // namespace
} // namespace mirtel::cloud_client
