/*
 * Pairs enumeration values with their config.toml spelling. Writing and reading use the same
 * tables, so a changed spelling changes both at once, and files that hold the old one are then
 * refused as an unknown variant.
 */
#pragma once

#include "mirtel/configuration/configuration_file.h"
#include "mirtel/configuration/language.h"
#include "mirtel/support/enumeration_text.h"

namespace mirtel::configuration {

using support::text_of;

// How each enumeration value is written in config.toml.
inline constexpr support::EnumerationTexts<LanguagePreference, 4> language_preference_texts{{
    {LanguagePreference::Auto, "auto"},
    {LanguagePreference::It, language_code(Language::Italian)},
    {LanguagePreference::En, language_code(Language::English)},
    {LanguagePreference::Lt, language_code(Language::Lithuanian)},
}};

inline constexpr support::EnumerationTexts<ShortcutMode, 2> shortcut_mode_texts{{
    {ShortcutMode::PushToTalk, "push_to_talk"},
    {ShortcutMode::Press, "press"},
}};

} // namespace mirtel::configuration
