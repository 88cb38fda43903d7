/*
 * Holds the window's wording in Italian, English and Lithuanian, one constant table for each, and
 * picks the table for a language. The lookup goes through an array of pointers, so another
 * language means another table, with nothing copied or loaded. The tables share no mutable state
 * and need no setup call. Several sentences tell the user what loading and saving in SettingsFiles
 * do, so they have to change in all three tables when that behaviour does.
 */
#include "settings_texts.h"

namespace mirtel::settings {

namespace {

// C++ wants the named fields in the order SettingsTexts declares them, but one left out need not
// stop the build, so a new text has to be added to all three tables by hand. Long texts are split
// into adjacent literals, which the compiler joins with nothing between them, so the space belongs
// inside a piece: "quali " and "programmi" give "quali programmi". The user is addressed
// informally, as in "Riprova" and "Tieni premuto".
constexpr SettingsTexts italian{
    .window_title = "Impostazioni di Mirtel",
    .sidebar_subtitle = "Impostazioni",
    .account_title = "Account",
    .account_blurb = "L'account che permette a Mirtel di aiutarti.",
    .preferences_title = "Preferenze",
    .preferences_blurb = "Come Mirtel parla, e come lo chiami.",
    .computer_notes_title = "Note sul computer",
    .computer_notes_blurb = "Cose su questo computer che Mirtel legge a ogni richiesta: quale stampante, quali "
                            "programmi, dove sono le cose.",
    .sign_in = "Accedi",
    .sign_in_note = "Accedi per usare Mirtel: si apre il browser.",
    .finish_in_browser = "Completa l'accesso nel browser\u2026",
    .sign_in_failed = "L'accesso non \u00e8 riuscito. Riprova.",
    .sign_out = "Esci dall'account",
    .checking_account = "Controllo l'account\u2026",
    .email = "Email",
    .unreachable = "Mirtel non \u00e8 raggiungibile. Controlla la connessione a Internet.",
    .try_again = "Riprova",
    .language = "Lingua",
    .language_automatic = "Automatica (quella del computer)",
    .shortcut = "Tasto",
    .shortcut_help = "Avvia Mirtel da qualsiasi programma. Modificatori (Ctrl, Alt, Shift, Super) e il nome di un "
                     "tasto come F12, Space o KeyH, uniti da \"+\".",
    .shortcut_mode = "Uso del tasto",
    .shortcut_mode_hold = "Tieni premuto mentre parli",
    .shortcut_mode_press = "Premi per iniziare e di nuovo per finire",
    .voice = "Voce",
    .read_aloud = "Leggi ad alta voce i passi e i messaggi",
    .save = "Salva",
    .save_note = "Le modifiche valgono dal prossimo avvio di Mirtel.",
    .saved = "Salvato. Le modifiche valgono dal prossimo avvio di Mirtel.",
    .not_saved = "Non salvato:",
    .invalid_shortcut = "il tasto non \u00e8 una combinazione valida.",
    .load_failed = "Non riesco a leggere le impostazioni, quindi il modulo parte vuoto; salvare le sostituisce.",
    .load_failed_notes = "Non riesco a leggere le impostazioni, quindi qui ci sono le note del solito file; salvare "
                         "sostituisce le impostazioni e scrive le note in quel file.",
    .notes_unreadable = "Non riesco a leggere il file delle note, quindi resta com'\u00e8 e qui non si pu\u00f2 "
                        "modificare.",
};

// `.not_saved` ends in a colon and `.invalid_shortcut` starts in lower case, so that they read on
// as "Not saved: the shortcut is not a valid key combination." `.saved` ends with the whole of
// `.save_note`, so the two change together. The modifier and key names in `.shortcut_help` are the
// same in all three languages, because the typed text goes to Shortcut::parse, which is given no
// language. The "usual file" in `.load_failed_notes` is the default notes path, which
// SettingsFiles::load reads when config.toml could not be read.
constexpr SettingsTexts english{
    .window_title = "Mirtel settings",
    .sidebar_subtitle = "Settings",
    .account_title = "Account",
    .account_blurb = "The account that lets Mirtel help you.",
    .preferences_title = "Preferences",
    .preferences_blurb = "How Mirtel speaks, and how you call him.",
    .computer_notes_title = "Computer notes",
    .computer_notes_blurb = "Facts about this computer that Mirtel reads with every request: which printer, which "
                            "programs, where things are.",
    .sign_in = "Sign in",
    .sign_in_note = "Sign in to use Mirtel: the browser opens.",
    .finish_in_browser = "Finish signing in in the browser\u2026",
    .sign_in_failed = "Signing in did not work. Try again.",
    .sign_out = "Sign out",
    .checking_account = "Checking the account\u2026",
    .email = "Email",
    .unreachable = "Mirtel cannot be reached. Check the internet connection.",
    .try_again = "Try again",
    .language = "Language",
    .language_automatic = "Automatic (the computer's)",
    .shortcut = "Shortcut",
    .shortcut_help = "Starts Mirtel from any program. Modifiers (Ctrl, Alt, Shift, Super) and a key name such as F12, "
                     "Space or KeyH, joined by \"+\".",
    .shortcut_mode = "Shortcut mode",
    .shortcut_mode_hold = "Hold it while speaking",
    .shortcut_mode_press = "Press it to start, and again to finish",
    .voice = "Voice",
    .read_aloud = "Read steps and messages aloud",
    .save = "Save",
    .save_note = "Changes apply the next time Mirtel starts.",
    .saved = "Saved. Changes apply the next time Mirtel starts.",
    .not_saved = "Not saved:",
    .invalid_shortcut = "the shortcut is not a valid key combination.",
    .load_failed = "The settings could not be read, so the form starts empty; saving replaces them.",
    .load_failed_notes = "The settings could not be read, so these are the notes from the usual file; saving "
                         "replaces the settings and writes the notes to that file.",
    .notes_unreadable = "The notes file could not be read, so it is left as it is and cannot be edited here.",
};

constexpr SettingsTexts lithuanian{
    .window_title = "Mirtel nustatymai",
    .sidebar_subtitle = "Nustatymai",
    .account_title = "Paskyra",
    .account_blurb = "Paskyra, su kuria Mirtel gali jums pad\u0117ti.",
    .preferences_title = "Nuostatos",
    .preferences_blurb = "Kaip Mirtel kalba ir kaip j\u012f pa\u0161aukiate.",
    .computer_notes_title = "Pastabos apie kompiuter\u012f",
    .computer_notes_blurb = "Faktai apie \u0161\u012f kompiuter\u012f, kuriuos Mirtel perskaito su kiekvienu "
                            "pra\u0161ymu: koks spausdintuvas, kokios programos, kur kas yra.",
    .sign_in = "Prisijungti",
    .sign_in_note = "Prisijunkite, kad gal\u0117tum\u0117te naudotis Mirtel: atsidarys nar\u0161ykl\u0117.",
    .finish_in_browser = "U\u017ebaikite prisijungim\u0105 nar\u0161ykl\u0117je\u2026",
    .sign_in_failed = "Prisijungti nepavyko. Bandykite dar kart\u0105.",
    .sign_out = "Atsijungti",
    .checking_account = "Tikrinama paskyra\u2026",
    .email = "El. pa\u0161tas",
    .unreachable = "Nepavyksta susisiekti su Mirtel. Patikrinkite interneto ry\u0161\u012f.",
    .try_again = "Bandyti dar kart\u0105",
    .language = "Kalba",
    .language_automatic = "Automatin\u0117 (kompiuterio)",
    .shortcut = "Spartusis klavi\u0161as",
    .shortcut_help = "Paleid\u017eia Mirtel i\u0161 bet kurios programos. Modifikatoriai (Ctrl, Alt, Shift, Super) ir "
                     "klavi\u0161o pavadinimas, pvz., F12, Space ar KeyH, sujungti \u017eenklu \"+\".",
    .shortcut_mode = "Klavi\u0161o re\u017eimas",
    .shortcut_mode_hold = "Laikykite nuspaud\u0119 kalb\u0117dami",
    .shortcut_mode_press = "Paspauskite prad\u0117ti ir dar kart\u0105 baigti",
    .voice = "Balsas",
    .read_aloud = "Garsiai skaityti \u017eingsnius ir prane\u0161imus",
    .save = "I\u0161saugoti",
    .save_note = "Pakeitimai \u012fsigalios kit\u0105 kart\u0105 paleidus Mirtel.",
    .saved = "I\u0161saugota. Pakeitimai \u012fsigalios kit\u0105 kart\u0105 paleidus Mirtel.",
    .not_saved = "Nei\u0161saugota:",
    .invalid_shortcut = "spartusis klavi\u0161as n\u0117ra tinkamas klavi\u0161\u0173 derinys.",
    .load_failed = "Nustatym\u0173 nepavyko perskaityti, tod\u0117l forma tu\u0161\u010dia; i\u0161saugojus jie bus "
                   "pakeisti.",
    .load_failed_notes =
        "Nustatym\u0173 nepavyko perskaityti, tod\u0117l \u010dia rodomos pastabos i\u0161 \u012fprasto "
        "failo; i\u0161saugojus nustatymai bus pakeisti, o pastabos \u012fra\u0161ytos \u012f t\u0105 fail\u0105.",
    .notes_unreadable = "Pastab\u0173 failo nepavyko perskaityti, tod\u0117l jis paliekamas nepakeistas ir \u010dia "
                        "jo redaguoti negalima.",
};

// The entries do not name their language, so their order has to match the one LanguageTable
// indexes by: two swapped pointers have the same type and would still compile, showing one
// language's texts for another. A new language needs its own table above and its pointer here,
// since the lookup dereferences the entry unchecked.
constexpr configuration::LanguageTable<SettingsTexts const*> tables{{&italian, &english, &lithuanian}};

} // namespace

// The reference is to a constant that lasts as long as the program, so it may be kept. It does not
// follow a later change of language: ask again for the new one.
SettingsTexts const& settings_texts(configuration::Language language) {
    return *tables[language];
}

} // namespace mirtel::settings
