#pragma once

#include "mirtel/configuration/language.h"

#include <string>
#include <string_view>

namespace mirtel::cloud_client {

// The words of the page that the browser shows when it comes back from the
// sign-in service, in one language.
struct SignInPageText {
    std::string_view success_title;
    std::string_view success_text;
    std::string_view failure_title;
    std::string_view failure_text;

    // The page as one line of HTML, in `language` (its lang attribute).
    std::string page(configuration::Language language, bool succeeded) const;
};

inline constexpr configuration::LanguageTable<SignInPageText> sign_in_page_texts{{
    SignInPageText{
        "Accesso a Mirtel riuscito",
        "Puoi chiudere questa pagina e tornare alle impostazioni di Mirtel.",
        "Accesso a Mirtel non riuscito",
        "Chiudi questa pagina e riprova dalle impostazioni di Mirtel.",
    },
    SignInPageText{
        "You are signed in to Mirtel",
        "You can close this page and go back to Mirtel's settings.",
        "Signing in to Mirtel did not work",
        "Close this page and try again from Mirtel's settings.",
    },
    SignInPageText{
        "Prisijungėte prie Mirtel",
        "Galite uždaryti šį puslapį ir grįžti į Mirtel nustatymus.",
        "Nepavyko prisijungti prie Mirtel",
        "Uždarykite šį puslapį ir bandykite dar kartą Mirtel nustatymuose.",
    },
}};

} // namespace mirtel::cloud_client
