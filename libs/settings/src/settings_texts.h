#pragma once

#include "mirtel/configuration/language.h"

#include <string_view>

namespace mirtel::settings {

// Every text the settings window shows of its own, in one language. The
// three tables hold the same entries; none is a template: where a line
// joins a text with something else, the code that shows it does the joining.
struct SettingsTexts {
    std::string_view window_title;
    std::string_view sidebar_subtitle;
    std::string_view account_title;
    std::string_view account_blurb;
    std::string_view preferences_title;
    std::string_view preferences_blurb;
    std::string_view computer_notes_title;
    std::string_view computer_notes_blurb;
    std::string_view sign_in;
    std::string_view sign_in_note;
    std::string_view finish_in_browser;
    std::string_view sign_in_failed;
    std::string_view sign_out;
    std::string_view checking_account;
    std::string_view email;
    std::string_view unreachable;
    std::string_view try_again;
    std::string_view language;
    std::string_view language_automatic;
    std::string_view shortcut;
    std::string_view shortcut_help;
    std::string_view shortcut_mode;
    std::string_view shortcut_mode_hold;
    std::string_view shortcut_mode_press;
    std::string_view voice;
    std::string_view read_aloud;
    std::string_view save;
    std::string_view save_note;
    std::string_view saved;
    std::string_view not_saved;
    std::string_view invalid_shortcut;
    std::string_view load_failed;
    std::string_view load_failed_notes;
    std::string_view notes_unreadable;
};

// The table of a language. The tables are constant (safe from any thread,
// also while the process exits).
SettingsTexts const& settings_texts(configuration::Language language);

} // namespace mirtel::settings
