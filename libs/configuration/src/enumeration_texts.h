#pragma once

#include "mirtel/configuration/configuration_file.h"

#include <array>
#include <string_view>

namespace mirtel::configuration {

// How each enumeration value is written in config.toml, in declaration order.
template <class Enumeration>
struct EnumerationText {
    Enumeration value;
    std::string_view text;
};

inline constexpr std::array<EnumerationText<LanguagePreference>, 4> language_preference_texts{{
    {LanguagePreference::Auto, "auto"},
    {LanguagePreference::It, "it"},
    {LanguagePreference::En, "en"},
    {LanguagePreference::Lt, "lt"},
}};

inline constexpr std::array<EnumerationText<ShortcutMode>, 2> shortcut_mode_texts{{
    {ShortcutMode::PushToTalk, "push_to_talk"},
    {ShortcutMode::Press, "press"},
}};

template <class Enumeration, std::size_t count>
constexpr std::string_view text_of(std::array<EnumerationText<Enumeration>, count> const& texts, Enumeration value) {
    for (auto const& entry : texts)
        if (entry.value == value)
            return entry.text;
    return {};
}

} // namespace mirtel::configuration
