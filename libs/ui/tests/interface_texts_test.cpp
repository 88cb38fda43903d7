/*
 * Checks the table of interface texts. A few lines of each language are compared word for word,
 * then the texts of all three records pass the same general checks, so that an empty text or one
 * with three dots is found wherever it stands.
 */
#include "mirtel/ui/interface_texts.h"

#include <gtest/gtest.h>

namespace mirtel::ui {
namespace {

using configuration::Language;

TEST(InterfaceTexts, EachLanguageHasItsOwnRecord) {
    InterfaceTexts const& english = interface_texts(Language::English);
    InterfaceTexts const& italian = interface_texts(Language::Italian);
    InterfaceTexts const& lithuanian = interface_texts(Language::Lithuanian);
    EXPECT_EQ(english.how_can_i_help, "How can I help you?");
    EXPECT_EQ(english.listening, "I'm listening");
    EXPECT_EQ(english.done_speaking, "I'm done");
    EXPECT_EQ(italian.how_can_i_help, "Come ti posso aiutare?");
    EXPECT_EQ(italian.listening, "Sono in ascolto");
    EXPECT_EQ(italian.done_speaking, "Ho finito");
    EXPECT_EQ(lithuanian.checking_lines[1], "Žiūriu, kas pasikeitė…");
    // These two sizes are checked on the English record. The loop below adds each record's own
    // sizes, so English has to list 25 + 3 + 2 = 30 texts.
    EXPECT_EQ(english.looking_lines.size(), 3u);
    EXPECT_EQ(english.checking_lines.size(), 2u);
    for (Language const language : {Language::Italian, Language::English, Language::Lithuanian}) {
        InterfaceTexts const& texts = interface_texts(language);
        // The name is the same in all three languages.
        EXPECT_EQ(texts.product_name, "Mirtel");
        // 25 single texts and the lines of the two lists.
        EXPECT_EQ(all_texts(texts).size(), 25u + texts.looking_lines.size() + texts.checking_lines.size());
        for (std::string_view const text : all_texts(texts)) {
            EXPECT_FALSE(text.empty());
            // The ellipsis is one character, never three dots.
            EXPECT_EQ(text.find("..."), std::string_view::npos) << text;
        }
    }
}

} // namespace
} // namespace mirtel::ui
