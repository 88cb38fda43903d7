#pragma once

#include "mirtel/support/enumeration_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::configuration {

// The language of everything the helper says, shows and sends. The values
// are the positions in every language-indexed text table.
enum class Language : std::uint8_t {
    Italian = 0,
    English = 1, // also every locale that is neither Italian nor Lithuanian
    Lithuanian = 2,
};

inline constexpr std::size_t language_count = 3;

// A table with one entry per Language, in the order of its values:
//   constexpr LanguageTable<std::string_view> done{{"Fatto!", "Done!", "Padaryta!"}};
//   done[Language::English]
template <class T>
struct LanguageTable {
    std::array<T, language_count> entries;

    constexpr T const& operator[](Language language) const { return entries[static_cast<std::size_t>(language)]; }
};

// How a language is written in config.toml and requests.
inline constexpr support::EnumerationTexts<Language, language_count> language_codes{{
    {Language::Italian, "it"},
    {Language::English, "en"},
    {Language::Lithuanian, "lt"},
}};

// "it", "en" or "lt".
constexpr std::string_view language_code(Language language) {
    return support::text_of(language_codes, language);
}

// The language of a locale such as "it-IT", "lt_LT.UTF-8" or "en@euro": the
// part before the first "-", ".", "@" or "_", compared without ASCII case.
// No locale, and anything but Italian and Lithuanian, gives English.
Language language_of_locale(std::optional<std::string_view> locale);

// The user's message locale as glibc chooses it: the first entry of
// LANGUAGE, else LC_ALL, else LC_MESSAGES, else LANG; empty values skipped.
// Looked up afresh on every call.
std::optional<std::string> system_locale();

} // namespace mirtel::configuration
