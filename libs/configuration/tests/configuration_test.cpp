/*
 * Checks how the configuration is built up: first the paths derived from a home directory, then
 * the values ConfigurationFile works out when a field is absent, blank or Auto, and last the whole
 * way from the file's text to a Configuration. Tests whose result depends on the system's language
 * use the SystemLocale fixture and must set the locale before they call the code under test. The
 * home directory is passed in as an argument, so the expected paths do not depend on the account
 * that runs the tests.
 */
#include "mirtel/configuration/configuration.h"
#include "mirtel/configuration/configuration_directory.h"

#include "saved_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::configuration {
namespace {

namespace fs = std::filesystem;

TEST(ConfigurationDirectory, NamesItsFilesUnderTheHomeDirectory) {
    auto const directory = ConfigurationDirectory::of_home("/home/ana");
    EXPECT_EQ(directory.path, fs::path("/home/ana/.config/mirtel"));
    EXPECT_EQ(directory.configuration_file(), fs::path("/home/ana/.config/mirtel/config.toml"));
    EXPECT_EQ(directory.account_file(), fs::path("/home/ana/.config/mirtel/account.json"));
    // An empty home directory is not an error: the paths then come out relative, with no leading
    // slash.
    EXPECT_EQ(ConfigurationDirectory::of_home("").configuration_file(), fs::path(".config/mirtel/config.toml"));
}

TEST(ConfigurationFile, ComputerNotesPathResolvesTildeAndBlanks) {
    fs::path const home = "/home/ana";
    struct Case {
        std::optional<std::string> written;
        fs::path expected;
    };
    // Blank text counts as absent, and spaces around a path are dropped. Only a leading "~/"
    // stands for the home directory, so "~" and "~user/notes.md" stay as written.
    // "~//etc/notes.md" leaves "/etc/notes.md" after the tilde and slash, an absolute path that
    // replaces the home directory. "~/" must give "/home/ana" without a final slash, as fs::path
    // holds "/home/ana/" to be a different path.
    Case const cases[] = {
        {std::nullopt, "/home/ana/.config/mirtel/computer-notes.md"},
        {"", "/home/ana/.config/mirtel/computer-notes.md"},
        {" \t ", "/home/ana/.config/mirtel/computer-notes.md"},
        {"  ~/Documents/notes.md  ", "/home/ana/Documents/notes.md"},
        {"~/", "/home/ana"},
        {"~//etc/notes.md", "/etc/notes.md"},
        {"notes.md", "notes.md"},
        {"/srv/notes.md", "/srv/notes.md"},
        {"~", "~"},
        {"~user/notes.md", "~user/notes.md"},
    };
    for (auto const& c : cases) {
        ConfigurationFile const file{.computer_notes_path = c.written};
        EXPECT_EQ(file.effective_computer_notes_path(home), c.expected) << c.written.value_or("(absent)");
    }
}

// Sets the system locale for one test and puts the old variables back.
class SystemLocale : public testing::Test {
protected:
    // Naming LANG alone also unsets the other three variables, which would otherwise take
    // precedence over LANG and let the machine's own settings decide the result.
    void set_locale(std::string const& locale) { environment_.set({{"LANG", locale}}); }

private:
    SavedEnvironment environment_{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

TEST_F(SystemLocale, EffectiveLanguageFollowsThePreferenceOrTheLocale) {
    struct Case {
        std::optional<LanguagePreference> preference;
        char const* locale;
        Language expected;
    };
    // A named language wins over the locale. Auto and an absent preference both follow the locale,
    // and a locale in none of the three languages, such as fr_FR, gives English.
    Case const cases[] = {
        {LanguagePreference::It, "lt_LT.UTF-8", Language::Italian},
        {LanguagePreference::En, "it_IT.UTF-8", Language::English},
        {LanguagePreference::Lt, "en_US.UTF-8", Language::Lithuanian},
        {LanguagePreference::Auto, "lt_LT.UTF-8", Language::Lithuanian},
        {LanguagePreference::Auto, "fr_FR.UTF-8", Language::English},
        {std::nullopt, "it_IT.UTF-8", Language::Italian},
    };
    for (auto const& c : cases) {
        set_locale(c.locale);
        EXPECT_EQ(ConfigurationFile{.language = c.preference}.effective_language(), c.expected) << c.locale;
    }
}

TEST_F(SystemLocale, AnEmptyFileGivesEveryDefault) {
    set_locale("lt_LT.UTF-8");
    auto const configuration = Configuration::parse("", "/home/ana");
    // The assertion must come before the first use of the value, and error() is evaluated only
    // when parsing has failed.
    ASSERT_TRUE(configuration) << configuration.error();
    EXPECT_EQ(configuration->language, Language::Lithuanian);
    EXPECT_EQ(configuration->computer_notes_path, fs::path("/home/ana/.config/mirtel/computer-notes.md"));
    EXPECT_TRUE(configuration->read_aloud);
    // Key 171 is F12. The outer parentheses keep the preprocessor from splitting the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(configuration->shortcut, (Shortcut{.modifiers = 0, .key = 171}));
    EXPECT_EQ(configuration->shortcut_mode, ShortcutMode::PushToTalk);
}

TEST(Configuration, TakesWhatTheFileSays) {
    auto const configuration = Configuration::parse("language = \"en\"\n"
                                                    "computer_notes_path = \"~/notes.md\"\n"
                                                    "read_aloud = false\n"
                                                    "shortcut = \"Ctrl+F13\"\n"
                                                    "shortcut_mode = \"press\"\n",
                                                    "/home/ana");
    ASSERT_TRUE(configuration) << configuration.error();
    EXPECT_EQ(configuration->language, Language::English);
    EXPECT_EQ(configuration->computer_notes_path, fs::path("/home/ana/notes.md"));
    EXPECT_FALSE(configuration->read_aloud);
    EXPECT_EQ(configuration->shortcut, (Shortcut{.modifiers = modifier_ctrl, .key = 172}));
    EXPECT_EQ(configuration->shortcut_mode, ShortcutMode::Press);

    // A string where a boolean belongs refuses the whole configuration, and the message is the one
    // ConfigurationFile::parse gives, with nothing added.
    auto const refused = Configuration::parse("read_aloud = \"yes\"", "/home/ana");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ConfigurationFile::parse("read_aloud = \"yes\"").error());
}

} // namespace
} // namespace mirtel::configuration
