/*
 * Picks the interface language from the environment: system_locale finds the locale name, and
 * language_of_locale reduces it to a language, with English for a missing or unsupported one.
 */
#include "mirtel/configuration/language.h"

#include <cstdlib>

namespace mirtel::configuration {

Language language_of_locale(std::optional<std::string_view> locale) {
    if (!locale)
        return Language::English;
    // Keeps the part before the territory, encoding or modifier: "lt_LT.UTF-8" gives "lt". Without
    // a separator the whole name is kept.
    std::string_view const name = locale->substr(0, locale->find_first_of("-.@_"));
    auto equals_ignoring_ascii_case = [&](std::string_view code) {
        if (name.size() != code.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            // Only the locale's letters are lowered, so the code compared with must be lower case
            // already.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != code[i])
                return false;
        }
        return true;
    };
    if (equals_ignoring_ascii_case(language_code(Language::Italian)))
        return Language::Italian;
    if (equals_ignoring_ascii_case(language_code(Language::Lithuanian)))
        return Language::Lithuanian;
    return Language::English;
}

std::optional<std::string> system_locale() {
    if (char const* list = std::getenv("LANGUAGE")) {
        std::string_view entries(list);
        while (!entries.empty()) {
            std::size_t const colon = entries.find(':');
            std::string_view const entry = entries.substr(0, colon);
            // The first entry that is not empty decides: ":lt:en" gives "lt", and "de:it" gives
            // "de", hence English.
            if (!entry.empty())
                return std::string(entry);
            if (colon == std::string_view::npos)
                break;
            entries.remove_prefix(colon + 1);
        }
    }
    for (char const* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        char const* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, and the next one is tried.
        if (value && *value)
            return std::string(value);
    }
    return std::nullopt;
}

} // namespace mirtel::configuration
