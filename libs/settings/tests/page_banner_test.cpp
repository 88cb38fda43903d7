// What the Preferences and Computer notes pages say, and hold, after the
// files behind them were read, or could not be: the banner, the notes in the
// editor and what Save then does with the notes files.

#include "settings_app.h"

#include "mirtel/configuration/configuration_directory.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirtel::settings {
namespace {

namespace fs = std::filesystem;
using configuration::Language;
using support::test_fixtures::contents_of;
using support::test_fixtures::write_file;

TEST(PageBanner, TellsWhatEachPageShowsOfTheFilesThatCouldNotBeRead) {
    SettingsTexts const& texts = settings_texts(Language::English);
    std::string const does_not_parse = "colour = \"red\"\n";
    std::string const not_utf8 = "caf\xe9";
    struct Case {
        char const* name;
        std::optional<std::string> configuration;
        std::optional<std::string> default_notes;
        std::vector<std::string> preferences_banner;
        // The notes path's reason follows these lines when the notes could
        // not be read.
        std::vector<std::string> notes_banner;
        bool notes_unreadable;
        std::string notes_shown;
    };
    Case const cases[] = {
        {"everything read", "language = \"en\"\n", "Printer: Brother.", {}, {}, false, "Printer: Brother."},
        {"nothing there yet", std::nullopt, std::nullopt, {}, {}, false, ""},
        {"settings that do not parse, notes at the default path",
         does_not_parse,
         "Printer: Brother.",
         {std::string(texts.load_failed)},
         {std::string(texts.load_failed_notes)},
         false,
         "Printer: Brother."},
        {"settings that do not parse, no notes",
         does_not_parse,
         std::nullopt,
         {std::string(texts.load_failed)},
         {std::string(texts.load_failed_notes)},
         false,
         ""},
        {"notes that cannot be read",
         "language = \"en\"\n",
         not_utf8,
         {},
         {std::string(texts.notes_unreadable)},
         true,
         ""},
        {"both",
         does_not_parse,
         not_utf8,
         {std::string(texts.load_failed)},
         {std::string(texts.load_failed), std::string(texts.notes_unreadable)},
         true,
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        support::test_fixtures::TemporaryDirectory const home("mirtel-page-banner");
        fs::path const notes = home.path() / ".config/mirtel/computer-notes.md";
        if (c.configuration)
            write_file(configuration::ConfigurationDirectory::of_home(home.path()).configuration_file(),
                       *c.configuration);
        if (c.default_notes)
            write_file(notes, *c.default_notes);
        testing::internal::CaptureStderr();
        SettingsFiles const files = SettingsFiles::load(home.path());
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(page_banner(SettingsPage::Account, files, texts), std::vector<std::string>());
        EXPECT_EQ(page_banner(SettingsPage::Preferences, files, texts), c.preferences_banner);
        std::vector<std::string> notes_banner = c.notes_banner;
        if (c.notes_unreadable)
            notes_banner.push_back(notes.string() + ": Not valid UTF-8 text");
        EXPECT_EQ(page_banner(SettingsPage::ComputerNotes, files, texts), notes_banner);
        EXPECT_EQ(files.unreadable_notes().has_value(), c.notes_unreadable);
        EXPECT_EQ(files.form.computer_notes, c.notes_shown);
    }
}

TEST(PageBanner, AfterSettingsThatDoNotParseSaveWritesTheNotesShownAndNoOthers) {
    // The settings name notes of their own, but do not parse: the notes
    // shown, and saved, are those of the default path, which the helper
    // reads once Save has replaced the settings; the named file is left.
    support::test_fixtures::TemporaryDirectory const home("mirtel-page-banner");
    fs::path const configuration_file =
        configuration::ConfigurationDirectory::of_home(home.path()).configuration_file();
    write_file(configuration_file, "computer_notes_path = \"~/elsewhere.md\"\ncolour = \"red\"\n");
    write_file(home.path() / "elsewhere.md", "Scanner: Canon.");
    fs::path const default_notes = home.path() / ".config/mirtel/computer-notes.md";
    write_file(default_notes, "Printer: Brother.");
    testing::internal::CaptureStderr();
    SettingsFiles files = SettingsFiles::load(home.path());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(files.load_failed());
    EXPECT_EQ(files.form.computer_notes, "Printer: Brother.");

    files.form.computer_notes += "\nRouter: in the hall.";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(configuration_file), "");
    EXPECT_EQ(contents_of(default_notes), "Printer: Brother.\nRouter: in the hall.");
    EXPECT_EQ(contents_of(home.path() / "elsewhere.md"), "Scanner: Canon.");
}

} // namespace
} // namespace mirtel::settings
