/*
 * Holds the words of the user interface in Italian, English and Lithuanian as compile-time
 * constants, one record for each language. A lookup by language hands out a reference to a record,
 * and a second function flattens a record into one list of its texts. The texts are views of
 * string literals, so nothing is copied, and both records and texts stay valid for as long as the
 * program runs.
 */
#include "mirtel/ui/interface_texts.h"

#include <array>

namespace mirtel::ui {

namespace {

using configuration::Language;
using configuration::LanguageTable;

// The lines are named constants at namespace scope, so that a record can refer to them without
// their going out of scope. In each language there are three looking lines and two checking lines.
constexpr std::array<std::string_view, 3> italian_looking_lines{"Lasciami pensare…", "Sto guardando lo schermo…",
                                                                "Un attimo…"};
// The first line here is also the last looking line and the just_a_moment text, in all three
// languages. They are separate literals, so a change of wording has to be made in each place.
constexpr std::array<std::string_view, 2> italian_checking_lines{"Un attimo…", "Guardo cosa è cambiato…"};
constexpr std::array<std::string_view, 3> english_looking_lines{"Let me think…", "I'm looking at the screen…",
                                                                "Just a moment…"};
constexpr std::array<std::string_view, 2> english_checking_lines{"Just a moment…", "Seeing what has changed…"};
// Lithuanian needs letters such as ą, į, ž and ė, which a font must contain for these lines to be
// drawn. The ellipsis, too, is one character here and not three dots.
constexpr std::array<std::string_view, 3> lithuanian_looking_lines{"Leiskite pagalvoti…", "Žiūriu į ekraną…",
                                                                   "Akimirką…"};
constexpr std::array<std::string_view, 2> lithuanian_checking_lines{"Akimirką…", "Žiūriu, kas pasikeitė…"};

// The records are found by position: Italian, English, Lithuanian. They share one type, so the
// compiler would not notice two of them swapped; the order has to agree with the one LanguageTable
// uses for Language. Within a record the fields must follow their order of declaration, and a text
// left out still compiles but is empty, so a new field needs a value in all three.
constexpr LanguageTable<InterfaceTexts> records{{
    InterfaceTexts{
        .product_name = "Mirtel",
        .overlay_title = "Mirtel (guida)",
        .tooltip = "Aiuto",
        .ask_for_help = "Chiedi aiuto",
        .settings = "Impostazioni",
        .quit = "Esci",
        .cancel = "Annulla",
        .close = "Chiudi",
        .try_again = "Riprova",
        .repeat = "Ripeti",
        .reading_aloud = "Sto leggendo…",
        .how_can_i_help = "Come ti posso aiutare?",
        .listening = "Sono in ascolto",
        .done_speaking = "Ho finito",
        .looking = "Controllo lo schermo…",
        .checking_again = "Ricontrollo lo schermo…",
        .just_a_moment = "Un attimo…",
        .looking_lines = italian_looking_lines,
        .checking_lines = italian_checking_lines,
        .next = "Avanti",
        .done = "Fatto!",
        .not_heard_title = "Non ho capito.",
        .not_heard_body = "Riproviamo: parla con calma, vicino al computer.",
        .cannot_help_title = "Qui non riesco ad aiutarti.",
        .cannot_help_body = "Mi dispiace, per ora non posso fare altro.",
        .problem_title = "C'è stato un problema.",
        .problem_body = "Riprova tra poco.",
    },
    InterfaceTexts{
        .product_name = "Mirtel",
        .overlay_title = "Mirtel (guide)",
        .tooltip = "Help",
        .ask_for_help = "Ask for help",
        .settings = "Settings",
        .quit = "Quit",
        .cancel = "Cancel",
        .close = "Close",
        .try_again = "Try again",
        .repeat = "Repeat",
        .reading_aloud = "Reading aloud…",
        .how_can_i_help = "How can I help you?",
        .listening = "I'm listening",
        .done_speaking = "I'm done",
        .looking = "Looking at the screen…",
        .checking_again = "Checking the screen again…",
        .just_a_moment = "Just a moment…",
        .looking_lines = english_looking_lines,
        .checking_lines = english_checking_lines,
        .next = "Next",
        .done = "Done!",
        .not_heard_title = "I didn't catch that.",
        .not_heard_body = "Let's try again: speak slowly, close to the computer.",
        .cannot_help_title = "I can't help you with this.",
        .cannot_help_body = "I'm sorry, there's nothing more I can do for now.",
        .problem_title = "Something went wrong.",
        .problem_body = "Please try again in a moment.",
    },
    InterfaceTexts{
        .product_name = "Mirtel",
        .overlay_title = "Mirtel (vedlys)",
        .tooltip = "Pagalba",
        .ask_for_help = "Prašyti pagalbos",
        .settings = "Nustatymai",
        .quit = "Išeiti",
        .cancel = "Atšaukti",
        .close = "Uždaryti",
        .try_again = "Bandyti dar kartą",
        .repeat = "Pakartoti",
        .reading_aloud = "Skaitau…",
        .how_can_i_help = "Kuo galiu jums padėti?",
        .listening = "Klausau",
        .done_speaking = "Baigiau",
        .looking = "Žiūriu į ekraną…",
        .checking_again = "Dar kartą žiūriu į ekraną…",
        .just_a_moment = "Akimirką…",
        .looking_lines = lithuanian_looking_lines,
        .checking_lines = lithuanian_checking_lines,
        .next = "Toliau",
        .done = "Padaryta!",
        .not_heard_title = "Nesupratau.",
        .not_heard_body = "Pabandykime dar kartą: kalbėkite ramiai, arčiau kompiuterio.",
        .cannot_help_title = "Čia negaliu jums padėti.",
        .cannot_help_body = "Atsiprašau, kol kas daugiau nieko negaliu padaryti.",
        .problem_title = "Kažkas nepavyko.",
        .problem_body = "Netrukus pabandykite dar kartą.",
    },
}};

} // namespace

// The reference is to a constant that lives as long as the program, so callers may keep it, as
// HelperScene does.
InterfaceTexts const& interface_texts(Language language) {
    return records[language];
}

// Lists a record's texts in the order the records give them: 17 single texts, the looking and
// checking lines, then 8 more, which makes 30 for each language here. Repeated wordings are kept:
// "Just a moment…" comes three times in English. The fields are named by hand, so a new one must
// be added here as well.
std::vector<std::string_view> all_texts(InterfaceTexts const& texts) {
    std::vector<std::string_view> all{
        texts.product_name,   texts.overlay_title,  texts.tooltip,   texts.ask_for_help,  texts.settings,
        texts.quit,           texts.cancel,         texts.close,     texts.try_again,     texts.repeat,
        texts.reading_aloud,  texts.how_can_i_help, texts.listening, texts.done_speaking, texts.looking,
        texts.checking_again, texts.just_a_moment,
    };
    // Inserted by range, so adding or removing a line above needs no change here.
    all.insert(all.end(), texts.looking_lines.begin(), texts.looking_lines.end());
    all.insert(all.end(), texts.checking_lines.begin(), texts.checking_lines.end());
    all.insert(all.end(), {texts.next, texts.done, texts.not_heard_title, texts.not_heard_body, texts.cannot_help_title,
                           texts.cannot_help_body, texts.problem_title, texts.problem_body});
    return all;
}

} // namespace mirtel::ui
