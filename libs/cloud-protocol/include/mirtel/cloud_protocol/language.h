#pragma once

#include "mirtel/configuration/language.h"

#include <cstdint>
#include <string_view>

namespace mirtel::cloud_protocol {

// The language a request is made in, written "it", "en" or "lt". Its values
// are those of configuration::Language.
enum class Language : std::uint8_t {
    Italian = 0,
    English = 1,
    Lithuanian = 2,
};

// The same language, by position.
constexpr Language cloud_language(configuration::Language language) {
    return static_cast<Language>(static_cast<std::uint8_t>(language));
}

std::string_view language_text(Language language);

} // namespace mirtel::cloud_protocol
