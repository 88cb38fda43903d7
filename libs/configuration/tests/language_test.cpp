/*
 * Checks the two halves of finding the system's language: system_locale picks a locale's text from
 * the environment, and language_of_locale turns such a text into a Language. The first half needs
 * the LocaleEnvironment fixture, as it reads variables of the whole process; the second works on
 * its argument alone.
 */
#include "mirtel/configuration/language.h"

#include "saved_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace mirtel::configuration {
namespace {

TEST(Language, OfLocale) {
    struct Case {
        std::optional<std::string_view> locale;
        Language expected;
    };
    // Case does not matter, and whatever follows "-", "_", "." or "@" is ignored, so "Lt_lt.utf8"
    // is read as "lt". The language part must match as a whole: "ita" and "i" are not Italian.
    // Anything else, an absent locale included, falls back to English.
    Case const cases[] = {
        {"it", Language::Italian},
        {"it-IT", Language::Italian},
        {"it_CH.UTF-8", Language::Italian},
        {"IT", Language::Italian},
        {"it@euro", Language::Italian},
        {"lt", Language::Lithuanian},
        {"lt-LT", Language::Lithuanian},
        {"Lt_lt.utf8", Language::Lithuanian},
        {"en-US", Language::English},
        {"fr-FR", Language::English},
        {"ita", Language::English},
        {"i", Language::English},
        {"", Language::English},
        {"C", Language::English},
        {"POSIX", Language::English},
        {std::nullopt, Language::English},
    };
    for (auto const& c : cases)
        EXPECT_EQ(language_of_locale(c.locale), c.expected) << c.locale.value_or("(none)");
}

TEST(Language, CodesFollowTheTableOrder) {
    EXPECT_EQ(language_code(Language::Italian), "it");
    EXPECT_EQ(language_code(Language::English), "en");
    EXPECT_EQ(language_code(Language::Lithuanian), "lt");
}

// Sets the locale variables for one case and puts the old values back.
class LocaleEnvironment : public testing::Test {
protected:
    void set(std::map<std::string, std::string> const& values) { environment_.set(values); }

private:
    SavedEnvironment environment_{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

TEST_F(LocaleEnvironment, SystemLocaleFollowsGlibcOrder) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> expected;
    };
    // The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an empty variable counts as unset.
    // LANGUAGE is a list separated by colons whose first entry with any text is taken: "lt:en"
    // gives "lt" and ":it" gives "it".
    Case const cases[] = {
        {{}, std::nullopt},
        {{{"LANG", "lt_LT.UTF-8"}}, "lt_LT.UTF-8"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}}, "it_IT.UTF-8"},
        {{{"LC_MESSAGES", "it_IT"}, {"LC_ALL", "C"}}, "C"},
        {{{"LC_ALL", "C"}, {"LANGUAGE", "lt:en"}}, "lt"},
        {{{"LANGUAGE", ":it"}, {"LANG", "en_GB"}}, "it"},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "it_IT"}}, "it_IT"},
    };
    for (auto const& c : cases) {
        set(c.variables);
        // The text comes back as it was written, so "C" stays "C" here and becomes English only in
        // language_of_locale.
        EXPECT_EQ(system_locale(), c.expected);
    }
}

} // namespace
} // namespace mirtel::configuration
