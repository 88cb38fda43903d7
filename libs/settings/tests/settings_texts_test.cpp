/*
 * Compares the settings window's texts in Italian, English and Lithuanian with a second copy
 * written out by hand. Each row of the table joins a pointer to one member of SettingsTexts with
 * the three strings expected there. The test applies that pointer to what settings_texts() returns
 * for each language, so a single loop covers the whole table. A check at compile time ties the
 * number of rows to the size of the struct. A change of wording therefore has to be made in both
 * places, and a new text needs a row here before the test builds.
 */
#include "settings_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace mirtel::settings {
namespace {

using configuration::Language;

// One row of the table. The row for the save button, for instance, holds &SettingsTexts::save and
// expects "Salva", "Save" and "Išsaugoti". Rows are filled by position and the three strings have
// the same type, so the compiler cannot notice two languages swapped in a row: the order of the
// fields here and of the strings in the rows must change together.
struct Entry {
    // Names a field without naming an object, which lets one row read the same field from the
    // texts of all three languages. It can only point to a std::string_view member; a member of
    // another type would not compile as a row.
    std::string_view SettingsTexts::*member;
    // Long texts are split into adjacent literals that the compiler joins without adding anything,
    // so the space between two words at a split must stand inside one of the pieces.
    std::string_view italian;
    std::string_view english;
    // A row that stops before this string still compiles and leaves an empty view here, which then
    // fails against any text that is not empty.
    std::string_view lithuanian;
};

// Every entry of the three tables, in declaration order, as the window
// must show it.
Entry const entries[] = {
    {&SettingsTexts::window_title, "Impostazioni di Mirtel", "Mirtel settings", "Mirtel nustatymai"},
    {&SettingsTexts::sidebar_subtitle, "Impostazioni", "Settings", "Nustatymai"},
    {&SettingsTexts::account_title, "Account", "Account", "Paskyra"},
    {&SettingsTexts::account_blurb, "L'account che permette a Mirtel di aiutarti.",
     "The account that lets Mirtel help you.", "Paskyra, su kuria Mirtel gali jums padėti."},
    {&SettingsTexts::preferences_title, "Preferenze", "Preferences", "Nuostatos"},
    {&SettingsTexts::preferences_blurb, "Come Mirtel parla, e come lo chiami.",
     "How Mirtel speaks, and how you call him.", "Kaip Mirtel kalba ir kaip jį pašaukiate."},
    {&SettingsTexts::computer_notes_title, "Note sul computer", "Computer notes", "Pastabos apie kompiuterį"},
    {&SettingsTexts::computer_notes_blurb,
     "Cose su questo computer che Mirtel legge a ogni richiesta: quale stampante, quali programmi, dove sono le cose.",
     "Facts about this computer that Mirtel reads with every request: which printer, which programs, where things are.",
     "Faktai apie šį kompiuterį, kuriuos Mirtel perskaito su kiekvienu prašymu: koks spausdintuvas, kokios programos, "
     "kur kas yra."},
    {&SettingsTexts::sign_in, "Accedi", "Sign in", "Prisijungti"},
    {&SettingsTexts::sign_in_note, "Accedi per usare Mirtel: si apre il browser.",
     "Sign in to use Mirtel: the browser opens.", "Prisijunkite, kad galėtumėte naudotis Mirtel: atsidarys naršyklė."},
    {&SettingsTexts::finish_in_browser, "Completa l'accesso nel browser…", "Finish signing in in the browser…",
     "Užbaikite prisijungimą naršyklėje…"},
    {&SettingsTexts::sign_in_failed, "L'accesso non è riuscito. Riprova.", "Signing in did not work. Try again.",
     "Prisijungti nepavyko. Bandykite dar kartą."},
    {&SettingsTexts::sign_out, "Esci dall'account", "Sign out", "Atsijungti"},
    {&SettingsTexts::checking_account, "Controllo l'account…", "Checking the account…", "Tikrinama paskyra…"},
    {&SettingsTexts::email, "Email", "Email", "El. paštas"},
    {&SettingsTexts::unreachable, "Mirtel non è raggiungibile. Controlla la connessione a Internet.",
     "Mirtel cannot be reached. Check the internet connection.",
     "Nepavyksta susisiekti su Mirtel. Patikrinkite interneto ryšį."},
    {&SettingsTexts::try_again, "Riprova", "Try again", "Bandyti dar kartą"},
    {&SettingsTexts::language, "Lingua", "Language", "Kalba"},
    {&SettingsTexts::language_automatic, "Automatica (quella del computer)", "Automatic (the computer's)",
     "Automatinė (kompiuterio)"},
    {&SettingsTexts::shortcut, "Tasto", "Shortcut", "Spartusis klavišas"},
    {&SettingsTexts::shortcut_help,
     "Avvia Mirtel da qualsiasi programma. Modificatori (Ctrl, Alt, Shift, Super) e il nome di un tasto come F12, "
     "Space o KeyH, uniti da \"+\".",
     "Starts Mirtel from any program. Modifiers (Ctrl, Alt, Shift, Super) and a key name such as F12, Space or KeyH, "
     "joined by \"+\".",
     "Paleidžia Mirtel iš bet kurios programos. Modifikatoriai (Ctrl, Alt, Shift, Super) ir klavišo pavadinimas, pvz., "
     "F12, Space ar KeyH, sujungti ženklu \"+\"."},
    {&SettingsTexts::shortcut_mode, "Uso del tasto", "Shortcut mode", "Klavišo režimas"},
    {&SettingsTexts::shortcut_mode_hold, "Tieni premuto mentre parli", "Hold it while speaking",
     "Laikykite nuspaudę kalbėdami"},
    {&SettingsTexts::shortcut_mode_press, "Premi per iniziare e di nuovo per finire",
     "Press it to start, and again to finish", "Paspauskite pradėti ir dar kartą baigti"},
    {&SettingsTexts::voice, "Voce", "Voice", "Balsas"},
    {&SettingsTexts::read_aloud, "Leggi ad alta voce i passi e i messaggi", "Read steps and messages aloud",
     "Garsiai skaityti žingsnius ir pranešimus"},
    {&SettingsTexts::save, "Salva", "Save", "Išsaugoti"},
    {&SettingsTexts::save_note, "Le modifiche valgono dal prossimo avvio di Mirtel.",
     "Changes apply the next time Mirtel starts.", "Pakeitimai įsigalios kitą kartą paleidus Mirtel."},
    {&SettingsTexts::saved, "Salvato. Le modifiche valgono dal prossimo avvio di Mirtel.",
     "Saved. Changes apply the next time Mirtel starts.",
     "Išsaugota. Pakeitimai įsigalios kitą kartą paleidus Mirtel."},
    {&SettingsTexts::not_saved, "Non salvato:", "Not saved:", "Neišsaugota:"},
    {&SettingsTexts::invalid_shortcut, "il tasto non è una combinazione valida.",
     "the shortcut is not a valid key combination.", "spartusis klavišas nėra tinkamas klavišų derinys."},
    {&SettingsTexts::load_failed,
     "Non riesco a leggere le impostazioni, quindi il modulo parte vuoto; salvare le sostituisce.",
     "The settings could not be read, so the form starts empty; saving replaces them.",
     "Nustatymų nepavyko perskaityti, todėl forma tuščia; išsaugojus jie bus pakeisti."},
    {&SettingsTexts::load_failed_notes,
     "Non riesco a leggere le impostazioni, quindi qui ci sono le note del solito file; salvare sostituisce le "
     "impostazioni e scrive le note in quel file.",
     "The settings could not be read, so these are the notes from the usual file; saving replaces the settings and "
     "writes the notes to that file.",
     "Nustatymų nepavyko perskaityti, todėl čia rodomos pastabos iš įprasto failo; išsaugojus nustatymai bus "
     "pakeisti, o pastabos įrašytos į tą failą."},
    {&SettingsTexts::notes_unreadable,
     "Non riesco a leggere il file delle note, quindi resta com'è e qui non si può modificare.",
     "The notes file could not be read, so it is left as it is and cannot be edited here.",
     "Pastabų failo nepavyko perskaityti, todėl jis paliekamas nepakeistas ir čia jo redaguoti negalima."},
};

// The comparisons are EXPECT, not ASSERT, so one run reports every differing text in every
// language instead of stopping at the first.
TEST(SettingsTexts, EveryEntryIsExactInEveryLanguage) {
    // With string_view members only, the struct has no padding and its size is the number of
    // members times the size of one view. Where a view takes 16 bytes, the 34 rows match a struct
    // of 544 bytes; a 35th member makes it 560 and the build stops. Only the count is compared,
    // not which members are named, so each member must be listed exactly once.
    static_assert(sizeof(SettingsTexts) == std::size(entries) * sizeof(std::string_view),
                  "a text without its expected value");
    for (Entry const& entry : entries) {
        // A plain dot binds tighter than .* does, so this reads as
        // settings_texts(...).*(entry.member) and needs no parentheses.
        EXPECT_EQ(settings_texts(Language::Italian).*entry.member, entry.italian);
        // Views are compared by length and bytes, not by address: a trailing space, or three dots
        // in place of the single character "…", is a failure.
        EXPECT_EQ(settings_texts(Language::English).*entry.member, entry.english);
        // Each language has its own statement, so a failure shows which language differs; the
        // expected string printed with it leads to the row.
        EXPECT_EQ(settings_texts(Language::Lithuanian).*entry.member, entry.lithuanian);
    }
}

} // namespace
} // namespace mirtel::settings
