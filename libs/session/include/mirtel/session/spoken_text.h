#pragma once

#include "mirtel/configuration/language.h"

#include <optional>
#include <string>
#include <string_view>

// Everything the helper says aloud: the fixed sentences in every language,
// and the composition of the guidance texts, which are spoken as received
// with at most a full stop added after the instruction.
namespace mirtel::session::spoken_text {

using configuration::LanguageTable;

// The Lithuanian reminder quotes the button name with U+201E and U+201C.
inline constexpr LanguageTable<std::string_view> manual_step_reminder{{
    "Quando hai fatto, premi Avanti.",
    "When you're done, press Next.",
    "Kai baigsite, paspauskite \u201EToliau\u201C.",
}};

inline constexpr LanguageTable<std::string_view> misheard_text{{
    "Non ho capito. Riproviamo: parla con calma, vicino al computer.",
    "I didn't catch that. Let's try again: speak slowly, close to the computer.",
    "Nesupratau. Pabandykime dar kartą: kalbėkite ramiai, arčiau kompiuterio.",
}};

inline constexpr LanguageTable<std::string_view> cannot_help_text{{
    "Qui non riesco ad aiutarti.",
    "I can't help you with this.",
    "Čia negaliu jums padėti.",
}};

inline constexpr LanguageTable<std::string_view> done_text{{
    "Fatto!",
    "Done!",
    "Padaryta!",
}};

inline constexpr LanguageTable<std::string_view> problem_text{{
    "C'è stato un problema. Riprova tra poco.",
    "Something went wrong. Please try again in a moment.",
    "Kažkas nepavyko. Netrukus pabandykite dar kartą.",
}};

// The text as a sentence: unchanged when its last character is "!", ".",
// ":", "?" or "…", otherwise with "." appended (white space is not trimmed,
// so "Go! " becomes "Go! .").
std::string sentence(std::string_view text);

// The instruction as a sentence, then one blank and the detail exactly as
// received when there is one.
std::string click_step(std::string_view instruction, std::optional<std::string> const& detail);

// An indication is spoken like a click step.
std::string indication(std::string_view text, std::optional<std::string> const& detail);

// As click_step, then one blank and the reminder to press Next.
std::string manual_step(configuration::Language language, std::string_view instruction,
                        std::optional<std::string> const& detail);

// The done word, then one blank and the message exactly as received when
// there is one (even an empty one).
std::string done_announcement(configuration::Language language, std::optional<std::string> const& message);

} // namespace mirtel::session::spoken_text
