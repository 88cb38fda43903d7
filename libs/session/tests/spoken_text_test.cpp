/*
 * Compares whole strings, so that any change in wording, spacing or punctuation fails here: the
 * closing full stop, the optional detail joined on after a space, and the fixed phrases of each
 * language.
 */
#include "mirtel/session/spoken_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirtel::session::spoken_text {
namespace {

using configuration::Language;

TEST(SpokenText, SentenceAddsAFullStopUnlessTheTextEndsOne) {
    struct Case {
        char const* text;
        char const* spoken;
    };
    // What counts is the very last character: "Go! " ends in a space and the quoted texts in a
    // quotation mark, so each still gets a stop. An empty text becomes a lone full stop.
    Case const cases[] = {
        {"", "."},
        {"Click here", "Click here."},
        {"Click here.", "Click here."},
        {"Ready?", "Ready?"},
        {"Wait!", "Wait!"},
        {"Note:", "Note:"},
        {"And then\u2026", "And then\u2026"},
        {"Go! ", "Go! ."},
        {"Click \u00ABOK\u00BB", "Click \u00ABOK\u00BB."},
        {"Say \"yes\"", "Say \"yes\"."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(sentence(c.text), c.spoken) << c.text;
}

TEST(SpokenText, DetailFollowsAsReceived) {
    // The step is closed with a full stop, but the detail is not: nothing is added after "opens".
    EXPECT_EQ(click_step("Click Print", std::string("The dialog opens")), "Click Print. The dialog opens");
    EXPECT_EQ(click_step("Click Print", std::nullopt), "Click Print.");
    EXPECT_EQ(indication("This is the scanner", std::string("It is on.")), "This is the scanner. It is on.");
}

TEST(SpokenText, ManualStepEndsWithTheReminderInTheLanguage) {
    // With no detail, the reminder follows the step directly. The escaped bytes are the UTF-8 of
    // the Lithuanian quotation marks.
    EXPECT_EQ(manual_step(Language::Lithuanian, "Įdėkite lapą", std::nullopt),
              "Įdėkite lapą. Kai baigsite, paspauskite \xE2\x80\x9EToliau\xE2\x80\x9C.");
    EXPECT_EQ(manual_step(Language::English, "Put the paper in", std::string("Face down.")),
              "Put the paper in. Face down. When you're done, press Next.");
}

TEST(SpokenText, DoneAnnouncementIsTheDoneWordAndTheMessage) {
    EXPECT_EQ(done_announcement(Language::Italian, std::nullopt), "Fatto!");
    EXPECT_EQ(done_announcement(Language::Italian, std::string("La scansione è pronta.")),
              "Fatto! La scansione è pronta.");
    // An empty message still counts as a message, so the separating space stays; only nullopt
    // gives the bare word.
    EXPECT_EQ(done_announcement(Language::English, std::string()), "Done! ");
}

TEST(SpokenText, FixedSentencesUseTheirTypographicCharacters) {
    EXPECT_EQ(problem_text[Language::Italian], "C'\xC3\xA8 stato un problema. Riprova tra poco.");
    EXPECT_EQ(misheard_text[Language::English],
              "I didn't catch that. Let's try again: speak slowly, close to the computer.");
    EXPECT_EQ(cannot_help_text[Language::Lithuanian], "\xC4\x8Cia negaliu jums pad\xC4\x97ti.");
}

} // namespace
} // namespace mirtel::session::spoken_text
