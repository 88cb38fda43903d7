// The settings window under a private X server, driven with xdotool as a
// user would; its pictures are kept for a person to look at.

#include <gtest/gtest.h>

#include "settings_window_fixture.h"
#include "signed_in_cloud.h"

#include <filesystem>

namespace mirtel::app {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::contents_of;
using cloud_client::test_support::mode_of;
using cloud_client::test_support::write_file;

// The settings window over a fake cloud where ada@example.com is signed in.
class SettingsWindowTest : public SettingsWindowFixture {
protected:
    void SetUp() override {
        SettingsWindowFixture::SetUp();
        cloud.api = [](RecordedRequest const& request) {
            if (request.path() == "/api/v1/account")
                return ScriptedAnswer{200, {}, R"({"email": "ada@example.com"})"};
            return ScriptedAnswer{404, {}, ""};
        };
    }

    bool open_window() {
        return open_settings(cloud.home.path(), cloud.service.base_url() + "/api", cloud.service.base_url() + "/auth");
    }

    // Opens the window in English on its Preferences page.
    void open_preferences() {
        ASSERT_TRUE(open_window());
        ASSERT_TRUE(window->shows_title("Mirtel settings"));
        show_preferences();
    }

    fs::path configuration_file() const { return cloud.home.path() / ".config/mirtel/config.toml"; }
    fs::path notes_file() const { return cloud.home.path() / ".config/mirtel/computer-notes.md"; }

    cloud_client::test_support::SignedInCloud cloud;
};

TEST_F(SettingsWindowTest, OpensWithTheTitleOfTheChosenLanguageItsApplicationIdAndIcon) {
    write_file(configuration_file(), "language = \"lt\"\n");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel nustatymai"));
    EXPECT_EQ(x_server->run("xprop -id $(xdotool search --name '^Mirtel nustatymai$') WM_CLASS | "
                            "grep -q '\"mirtel-settings\", \"mirtel-settings\"'"),
              0);
    // The icon's first two numbers are its width and height.
    EXPECT_EQ(x_server->run("xprop -id $(xdotool search --name '^Mirtel nustatymai$') "
                            "-f _NET_WM_ICON 32c ' = $0, $1' _NET_WM_ICON | grep -q ' = 256, 256$'"),
              0);
}

TEST_F(SettingsWindowTest, ShowsEveryPageInEveryLanguage) {
    struct Language {
        char const* code;
        char const* title;
    };
    Language const languages[] = {
        {"it", "Impostazioni di Mirtel"}, {"en", "Mirtel settings"}, {"lt", "Mirtel nustatymai"}};
    write_file(notes_file(), "Printer: the Brother in the hall.\nScanner: Canon LiDE, with its program “ScanGear”.\n");
    for (Language const& language : languages) {
        SCOPED_TRACE(language.code);
        write_file(configuration_file(),
                   std::string("language = \"") + language.code + "\"\nshortcut = \"Ctrl+Shift+KeyH\"\n");
        std::size_t const checks = cloud.api_requests().size();
        ASSERT_TRUE(open_window());
        ASSERT_TRUE(window->shows_title(language.title));
        // The account's status comes from the fake cloud in the background.
        ASSERT_TRUE(eventually([&] { return cloud.api_requests().size() > checks; }));
        std::string const prefix = std::string("settings-") + language.code;
        EXPECT_TRUE(window->screenshot(prefix + "-account"));
        window->click(sidebar_x, preferences_row_y);
        EXPECT_TRUE(window->screenshot(prefix + "-preferences"));
        window->click(sidebar_x, computer_notes_row_y);
        EXPECT_TRUE(window->screenshot(prefix + "-computer-notes"));
        window->close();
    }
}

TEST_F(SettingsWindowTest, ShowsTheSignInPageWithoutAnAccount) {
    cloud.sign_out();
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    EXPECT_TRUE(window->screenshot("settings-en-account-signed-out"));
    EXPECT_TRUE(cloud.service.requests().empty());
}

TEST_F(SettingsWindowTest, ShowsTheStoredAddressWhileTheAccountIsChecked) {
    cloud.api = [](RecordedRequest const&) {
        return ScriptedAnswer{200, {}, R"({"email": "ada@example.com"})", std::chrono::seconds(20)};
    };
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    ASSERT_TRUE(eventually([&] { return !cloud.api_requests().empty(); }));
    EXPECT_TRUE(window->screenshot("settings-en-account-checking"));
}

TEST_F(SettingsWindowTest, ShowsAnUnreachableServiceAndSettingsThatCouldNotBeRead) {
    cloud.api = [](RecordedRequest const&) { return ScriptedAnswer{500, {}, ""}; };
    write_file(configuration_file(), "colour = \"red\"\n");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    ASSERT_TRUE(eventually([&] { return !cloud.api_requests().empty(); }));
    EXPECT_TRUE(window->screenshot("settings-en-account-unreachable"));
    window->click(sidebar_x, preferences_row_y);
    EXPECT_TRUE(window->screenshot("settings-en-load-failed"));
}

TEST_F(SettingsWindowTest, ClickingSaveWritesTheFiles) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    window->click(save_x, save_y);
    ASSERT_TRUE(eventually([&] { return fs::exists(configuration_file()) && fs::exists(notes_file()); }));
    EXPECT_EQ(contents_of(configuration_file()), "");
    EXPECT_EQ(mode_of(configuration_file()), 0600u);
    EXPECT_TRUE(window->screenshot("settings-en-saved"));
}

TEST_F(SettingsWindowTest, APickedLanguageRelocalisesTheWindowBeforeItIsSaved) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    window->click(field_x, language_field_y);
    EXPECT_TRUE(window->screenshot("settings-en-language-list"));
    window->click(field_x, lithuanian_choice_y);
    EXPECT_TRUE(window->shows_title("Mirtel nustatymai"));
    EXPECT_TRUE(window->screenshot("settings-lt-preferences-unsaved"));
    EXPECT_FALSE(fs::exists(configuration_file()));
}

TEST_F(SettingsWindowTest, AnInvalidShortcutIsNotSavedUntilCorrected) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    window->click(field_x, shortcut_field_y);
    window->type("Ctrl+h");
    window->click(save_x, save_y);
    EXPECT_TRUE(window->screenshot("settings-en-invalid-shortcut"));
    EXPECT_FALSE(fs::exists(configuration_file()));

    // Corrected: all of the field replaced and saved, again should a key
    // have come between two of the window's frames unseen.
    ASSERT_TRUE(eventually([&] {
        window->click(field_x, shortcut_field_y);
        window->chord("ctrl", "a");
        window->type("Ctrl+KeyH");
        window->click(save_x, save_y);
        return eventually([&] { return fs::exists(configuration_file()); }, std::chrono::seconds(5));
    }));
    EXPECT_EQ(contents_of(configuration_file()), "shortcut = \"Ctrl+KeyH\"\n");
}

} // namespace
} // namespace mirtel::app
