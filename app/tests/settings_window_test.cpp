// The settings window under a private X server, driven with xdotool as a
// user would; its pictures are kept for a person to look at.

#include <gtest/gtest.h>

#include "settings_window_fixture.h"
#include "signed_in_cloud.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mirtel::app {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::contents_of;
using cloud_client::test_support::mode_of;
using cloud_client::test_support::write_file;

using Colour = ScreenPicture::Colour;

constexpr Colour accent{0xFF, 0xD6, 0x0A};
constexpr Colour line_colour{0x3A, 0x3F, 0x47};
constexpr Colour page_colour{0x14, 0x16, 0x1A};
constexpr Colour sidebar_colour{0x1A, 0x1D, 0x22};

// Text and marks in the error colour (#FF8A80), anti-aliased edges included.
bool error_coloured(Colour colour) {
    return colour.red > 128 && colour.red - colour.green > 60 && colour.red - colour.blue > 60;
}
// Text and marks in the success colour (#30D158).
bool success_coloured(Colour colour) {
    return colour.green > 128 && colour.green - colour.red > 80 && colour.green - colour.blue > 60;
}

int count_pixels(ScreenPicture const& picture, int left, int top, int right, int bottom, bool (*is)(Colour)) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += is(picture.at(x, y)) ? 1 : 0;
    return count;
}

// Inside the Save button, left of its label.
constexpr int save_button_padding_x = 253;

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

    // The screen once the Preferences page shows, with its Save button.
    ScreenPicture preferences_picture() {
        ScreenPicture picture = window->picture();
        EXPECT_TRUE(eventually([&] {
            picture = window->picture();
            return picture.at(save_button_padding_x, save_y) == accent;
        }));
        return picture;
    }

    fs::path configuration_file() const { return cloud.home.path() / ".config/mirtel/config.toml"; }
    fs::path notes_file() const { return cloud.home.path() / ".config/mirtel/computer-notes.md"; }

    cloud_client::test_support::SignedInCloud cloud;
};

// The application id is the window's instance name; its class, machine and
// process say what it is and whose it is, as the helper's windows do, so that
// one compositor rule by class covers every Mirtel window.
TEST_F(SettingsWindowTest, OpensWithTheTitleOfTheChosenLanguageItsIconAndSaysWhatItIsAndWhoseItIs) {
    write_file(configuration_file(), "language = \"lt\"\n");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel nustatymai"));
    std::string const properties =
        support::test_fixtures::output_of("xprop -id $(xdotool search --name '^Mirtel nustatymai$') "
                                          "WM_CLASS WM_CLIENT_MACHINE _NET_WM_PID");
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    std::string const identity[] = {
        "WM_CLASS(STRING) = \"mirtel-settings\", \"Mirtel\"\n",
        "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host_name) + "\"\n",
        "_NET_WM_PID(CARDINAL) = " + std::to_string(window->pid()) + "\n",
    };
    for (std::string const& line : identity)
        EXPECT_NE(properties.find(line), std::string::npos) << line << properties;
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

// Text in white, as the notes editor shows it.
bool white_text(Colour colour) {
    return colour.red > 160 && colour.green > 160 && colour.blue > 160;
}

// Inside the notes editor, below a banner of two lines.
constexpr int notes_left = 255, notes_top = 170, notes_right = 840, notes_bottom = 510;

TEST_F(SettingsWindowTest, ShowsAnUnreachableServiceAndSettingsThatCouldNotBeRead) {
    cloud.api = [](RecordedRequest const&) { return ScriptedAnswer{500, {}, ""}; };
    write_file(configuration_file(), "colour = \"red\"\n");
    write_file(notes_file(), "Printer: the Brother in the hall.\n");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    ASSERT_TRUE(eventually([&] { return !cloud.api_requests().empty(); }));
    EXPECT_TRUE(window->screenshot("settings-en-account-unreachable"));
    window->click(sidebar_x, preferences_row_y);
    EXPECT_TRUE(window->screenshot("settings-en-load-failed"));
    // The notes page shows the notes of the default path under a banner
    // that says so.
    window->click(sidebar_x, computer_notes_row_y);
    EXPECT_TRUE(eventually([&] {
        ScreenPicture const picture = window->picture();
        return count_pixels(picture, 217, 0, 880, 570, error_coloured) > 0 &&
               count_pixels(picture, notes_left, notes_top, notes_right, notes_bottom, white_text) > 0;
    }));
    EXPECT_TRUE(window->screenshot("settings-en-load-failed-notes"));
}

// The first row of `column` from `top` down where the picture is at least
// halfway from the page's colour to the outline of a secondary button
// (#9AA0A8) in every channel: the button's top edge, not its anti-aliased
// fringe; the accent and the error colour do not count. -1 if none.
int first_outline_row(ScreenPicture const& picture, int column, int top) {
    for (int y = top; y < picture.height(); ++y)
        if (Colour const c = picture.at(column, y); c.red > 0x57 && c.green > 0x5B && c.blue > 0x61)
            return y;
    return -1;
}

TEST_F(SettingsWindowTest, TheAccountPagesButtonsAndMessageLineSitBelowAnEmailRowAsHighAsAField) {
    // The page's first row starts where the Preferences page's first field,
    // the Language field, has its top edge; the e-mail row is a field's 36
    // points high, followed by the page's item spacing of 14. Sign out comes
    // 12 points further down, Try again at once, the message line (its icon
    // centred in 36 points) after Try again and the spacing.
    constexpr int email_row_top = 105;
    constexpr int below_email_row = email_row_top + 36 + 14;
    struct Case {
        char const* name;
        int status; // of the cloud's answer to the account's check
        int button_top;
        bool message;
    };
    Case const cases[] = {
        {"signed in", 200, below_email_row + 12, false},
        {"unreachable", 500, below_email_row, true},
    };
    std::atomic<int> status = 200;
    cloud.api = [&](RecordedRequest const&) { return ScriptedAnswer{status, {}, R"({"email": "ada@example.com"})"}; };
    // Inside the button's padding, left of its label, where its top edge is
    // straight.
    constexpr int button_x = 258;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        ASSERT_TRUE(open_window());
        ASSERT_TRUE(window->shows_title("Mirtel settings"));
        ScreenPicture picture = window->picture();
        // Once the check is over: the button shows, and the message line
        // with it.
        ASSERT_TRUE(eventually([&] {
            picture = window->picture();
            return first_outline_row(picture, button_x, email_row_top + 36) > 0 &&
                   (!c.message || count_pixels(picture, 249, below_email_row, 880, 400, error_coloured) > 0);
        }));
        EXPECT_EQ(first_outline_row(picture, button_x, email_row_top + 36), c.button_top);
        if (c.message) {
            int const message_top = c.button_top + 36 + 14;
            // The icon's round top, at its middle column, anti-aliased.
            int icon_top = message_top;
            while (icon_top < 400 && !error_coloured(picture.at(249 + 9, icon_top)))
                ++icon_top;
            EXPECT_NEAR(icon_top, message_top + (36 - 18) / 2, 1);
        }
        window->close();
    }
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

// Chords pressed and released back to back, as on-screen keyboards and
// input tools send them (`xdotool key ctrl+a`), act in the single-line
// shortcut field and in the notes editor alike, however short they are.
TEST_F(SettingsWindowTest, QuickKeyChordsActInEveryTextField) {
    struct Step {
        bool keys; // quick keys, or text typed
        char const* input;
    };
    struct Case {
        char const* name;
        char const* initial;
        std::vector<Step> steps;
        // A shortcut as config.toml writes it, so that the shortcut field
        // saves: a chord that does nothing leaves a text that saves as
        // something else or not at all.
        char const* result;
    };
    Case const cases[] = {
        {"Ctrl+A selects all", "KeyJ", {{true, "ctrl+a"}, {false, "F7"}}, "F7"},
        {"Ctrl+C copies, Ctrl+V pastes",
         "F7",
         {{true, "ctrl+a ctrl+c"}, {false, "Ctrl+"}, {true, "ctrl+v"}},
         "Ctrl+F7"},
        {"Ctrl+X cuts", "F8", {{true, "ctrl+a ctrl+x"}, {false, "Shift+"}, {true, "ctrl+v"}}, "Shift+F8"},
        {"Ctrl+Z undoes", "F9", {{true, "BackSpace ctrl+z"}}, "F9"},
        {"Shift+Left selects leftwards", "Alt+F7", {{true, "shift+Left shift+Left"}, {false, "F8"}}, "Alt+F8"},
        {"Shift+Home selects to the start", "Alt+F7", {{true, "shift+Home"}, {false, "F9"}}, "F9"},
        {"Shift+End selects to the end", "F7", {{true, "Home shift+End"}, {false, "F10"}}, "F10"},
    };
    struct Field {
        char const* name;
        int page_row_y;
        int y;
        bool notes; // saved to the notes file, else to config.toml
    };
    Field const fields[] = {
        {"the shortcut field", preferences_row_y, shortcut_field_y, false},
        {"the notes editor", computer_notes_row_y, 450, true},
    };
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    for (Field const& field : fields) {
        window->click(sidebar_x, field.page_row_y);
        fs::path const file = field.notes ? notes_file() : configuration_file();
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + field.name);
            // The text to start from, with keys held until a frame has read
            // them.
            window->click(field_x, field.y);
            window->chord("ctrl", "a");
            window->type(c.initial);
            for (Step const& step : c.steps) {
                if (step.keys)
                    window->key(step.input);
                else
                    window->type(step.input);
            }
            fs::remove(file);
            window->click(save_x, save_y);
            // Saved, or refused with a failure line in the save bar.
            ASSERT_TRUE(eventually([&] {
                return fs::exists(file) || count_pixels(window->picture(), 217, 576, 880, 640, error_coloured) > 0;
            }));
            std::string const expected = field.notes ? c.result : "shortcut = \"" + std::string(c.result) + "\"\n";
            EXPECT_EQ(fs::exists(file) ? contents_of(file) : "(not saved)", expected);
        }
    }
}

// Where a control's focus ring passes: 3 pixels out from the control's
// left edge (its top edge for the Save button), on the pixel grid.
struct FocusStop {
    char const* control;
    int x;
    int y;
};

constexpr FocusStop account_row{"the Account row", 9, account_row_y};
constexpr FocusStop preferences_row{"the Preferences row", 9, preferences_row_y};
constexpr FocusStop computer_notes_row{"the Computer notes row", 9, computer_notes_row_y};
constexpr FocusStop save_button{"the Save button", 280, 587};

TEST_F(SettingsWindowTest, TabMovesTheFocusRingThroughEveryControlInOrderAndTheKeysActivateThem) {
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    FocusStop const* shown = nullptr;
    // Presses `keys` and waits for the ring to show at `stop` alone.
    auto move_focus = [&](std::string const& keys, FocusStop const& stop) {
        SCOPED_TRACE(stop.control);
        window->key(keys);
        FocusStop const* const before = shown;
        EXPECT_TRUE(eventually([&] {
            ScreenPicture const picture = window->picture();
            return picture.at(stop.x, stop.y) == accent && (!before || picture.at(before->x, before->y) != accent);
        }));
        shown = &stop;
    };
    move_focus("Tab", account_row);
    move_focus("Tab", preferences_row);
    // Space shows the page of the focused row, whose save bar brings the
    // Save button.
    window->key("space");
    ASSERT_TRUE(eventually([&] { return window->picture().at(save_button_padding_x, save_y) == accent; }));

    FocusStop const to_the_text_field[] = {
        computer_notes_row,
        {"the Language field", 428, language_field_y},
        // A text field that takes the typing shows its own amber border
        // instead of the ring.
        {"the Shortcut field", 431, shortcut_field_y},
    };
    for (FocusStop const& stop : to_the_text_field)
        move_focus("Tab", stop);
    EXPECT_EQ(window->picture().at(428, shortcut_field_y), page_colour) << "a ring around the field being edited";
    EXPECT_TRUE(window->screenshot("settings-en-keyboard-in-text-field"));
    FocusStop const to_the_end[] = {
        {"the Shortcut mode field", 428, 255},
        {"the check box", 428, 306},
        save_button,
        account_row,
    };
    for (FocusStop const& stop : to_the_end)
        move_focus("Tab", stop);
    move_focus("shift+Tab", save_button);
    EXPECT_TRUE(window->screenshot("settings-en-keyboard-focus"));

    // Enter clicks the focused button.
    window->key("Return");
    EXPECT_TRUE(eventually([&] { return fs::exists(configuration_file()); }));
}

TEST_F(SettingsWindowTest, EscapeClosesAnOpenList) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    // A point right of the help note, which the open language list covers.
    constexpr int x = 840, y = 230;
    ASSERT_EQ(preferences_picture().at(x, y), page_colour);
    window->click(field_x, language_field_y);
    ASSERT_TRUE(eventually([&] { return window->picture().at(x, y) != page_colour; }));
    window->key("Escape");
    EXPECT_TRUE(eventually([&] { return window->picture().at(x, y) == page_colour; }));
    EXPECT_FALSE(fs::exists(configuration_file()));
}

// Whether two colours differ by at most 2 in every channel, as two pixels
// of one smooth shadow do.
bool alike(Colour a, Colour b) {
    return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
}

TEST_F(SettingsWindowTest, AnOpenListShadowsTheFieldBelowAndOutlinesTheKeyboardsRowInTheAccent) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    // The bottom edge of the Shortcut mode field, 7 points below the open
    // language list's.
    constexpr int field_below_edge_y = 273;
    ASSERT_EQ(preferences_picture().at(field_x, field_below_edge_y), line_colour);
    window->click(field_x, language_field_y);
    // The left edges of the rows of the current choice and of the next one.
    constexpr int row_left = 438, current_y = 156, next_y = 188;
    ASSERT_TRUE(eventually([&] { return window->picture().at(field_x, next_y) != page_colour; }));
    ScreenPicture const open = window->picture();
    Colour const shadowed = open.at(field_x, field_below_edge_y);
    EXPECT_TRUE(shadowed.red < line_colour.red && shadowed.green < line_colour.green &&
                shadowed.blue < line_colour.blue)
        << "the field's edge beside the list's, not under its shadow";
    EXPECT_TRUE(alike(shadowed, open.at(field_x, field_below_edge_y - 1)) &&
                alike(shadowed, open.at(field_x, field_below_edge_y + 1)))
        << "the field's edge shows through the shadow";
    EXPECT_NE(open.at(row_left, current_y), accent);
    window->key("Down");
    EXPECT_TRUE(eventually([&] { return window->picture().at(row_left, next_y) == accent; }));
    EXPECT_NE(window->picture().at(row_left, current_y), accent);
    EXPECT_TRUE(window->screenshot("settings-en-language-list-keyboard"));

    // The first row's outline and the last one's have all four sides,
    // also where they meet the list's border: the top and bottom sides
    // right of the labels, the left and right ones at the row's middle.
    struct Row {
        char const* name;
        char const* keys; // from the row before
        int top, bottom;
    };
    Row const rows[] = {
        {"the first row", "Up", 142, 171},
        {"the last row", "Down Down Down", 236, 265},
    };
    constexpr int row_right = 840, sides_x = 800;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        window->key(row.keys);
        int const middle = (row.top + row.bottom) / 2;
        EXPECT_TRUE(eventually([&] {
            ScreenPicture const picture = window->picture();
            return picture.at(sides_x, row.top) == accent && picture.at(sides_x, row.bottom) == accent &&
                   picture.at(row_left, middle) == accent && picture.at(row_right, middle) == accent;
        }));
    }
    EXPECT_TRUE(window->screenshot("settings-en-language-list-keyboard-last-row"));
}

// Escape leaves a text field with what was typed in it, and Save writes it.
TEST_F(SettingsWindowTest, EscapeInATextFieldKeepsWhatWasTyped) {
    struct Field {
        char const* name;
        int page_row_y;
        int x, y;
        char const* typed;
        bool notes; // saved to the notes file, else to config.toml
        char const* saved;
    };
    Field const fields[] = {
        {"the shortcut field", preferences_row_y, field_x, shortcut_field_y, "Ctrl+KeyJ", false,
         "shortcut = \"Ctrl+KeyJ\"\n"},
        {"the notes editor", computer_notes_row_y, field_x, 450, "Printer: in the hall", true, "Printer: in the hall"},
    };
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    for (Field const& field : fields) {
        SCOPED_TRACE(field.name);
        window->click(sidebar_x, field.page_row_y);
        window->click(field.x, field.y);
        window->type(field.typed);
        window->key("Escape");
        window->click(save_x, save_y);
        fs::path const file = field.notes ? notes_file() : configuration_file();
        EXPECT_TRUE(eventually([&] { return fs::exists(file) && contents_of(file) == field.saved; }))
            << contents_of(file);
    }
}

TEST_F(SettingsWindowTest, TheSaveBarGrowsWithAFailureOfThreeLinesAndKeepsItInTheWindow) {
    // A notes directory that cannot be made, with a long path.
    write_file(configuration_file(),
               "computer_notes_path = \"/proc/1/this-directory-cannot-be-made-because-proc-makes-none/"
               "so-the-notes-are-not-saved/in-a-place-whose-name-is-long-enough/computer-notes.md\"\n");
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    window->click(save_x, save_y);
    ScreenPicture picture = window->picture();
    // The failure line starts after the icon, 18 points of the button's
    // right edge.
    constexpr int text_left = 360;
    auto failure_shown = [&] {
        picture = window->picture();
        return count_pixels(picture, text_left, 400, picture.width(), picture.height(), error_coloured) > 0;
    };
    ASSERT_TRUE(eventually(failure_shown));
    EXPECT_TRUE(window->screenshot("settings-en-save-failed-long-path"));
    // The separator above the bar: one row of pixels in the line colour.
    int separator = picture.height() - 1;
    while (separator > 0 && picture.at(500, separator) != line_colour)
        --separator;
    ASSERT_GT(separator, 400);
    EXPECT_EQ(picture.at(500, separator - 1), page_colour);
    EXPECT_EQ(picture.at(500, separator + 1), page_colour);

    // Three lines of text, all below the separator and above the bar's
    // 14-point bottom margin.
    std::vector<std::pair<int, int>> lines; // first and last pixel row
    for (int y = separator + 1; y < picture.height(); ++y) {
        if (count_pixels(picture, text_left, y, picture.width(), y + 1, error_coloured) == 0)
            continue;
        if (!lines.empty() && lines.back().second == y - 1)
            lines.back().second = y;
        else
            lines.emplace_back(y, y);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_GE(lines.front().first, separator + 14);
    EXPECT_LE(lines.back().second, picture.height() - 14);

    // 8 points more than the item spacing of 10 between the button and the
    // failure's icon, both centred in the bar: the button's edge above its
    // label, the icon's through its middle.
    int const middle = (separator + 1 + picture.height()) / 2;
    int button_end = save_button_padding_x;
    while (picture.at(button_end, middle - 13) == accent)
        ++button_end;
    ++button_end; // its anti-aliased edge
    int icon_start = button_end;
    while (icon_start < text_left && !error_coloured(picture.at(icon_start, middle)))
        ++icon_start;
    EXPECT_EQ(icon_start - button_end, 18);
}

TEST_F(SettingsWindowTest, TheSeparatorsLieOnThePixelGridAndFieldsStartAfterTheLabelColumnAndItsSpacing) {
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    ScreenPicture const picture = preferences_picture();
    EXPECT_EQ(picture.at(215, 300), sidebar_colour);
    EXPECT_EQ(picture.at(216, 300), line_colour);
    EXPECT_EQ(picture.at(217, 300), page_colour);
    // The Preferences page's single-line save bar is 64 points high.
    EXPECT_EQ(picture.at(500, 640 - 64 - 2), page_colour);
    EXPECT_EQ(picture.at(500, 640 - 64 - 1), line_colour);
    EXPECT_EQ(picture.at(500, 640 - 64), page_colour);
    // The field group begins 172 + 10 points right of the page's margin of
    // 32: the language field's border.
    EXPECT_EQ(picture.at(217 + 32 + 172 + 10 - 1, language_field_y), page_colour);
    EXPECT_EQ(picture.at(217 + 32 + 172 + 10, language_field_y), line_colour);
}

TEST_F(SettingsWindowTest, NotesThatCannotBeReadAreToldOnTheirPageLeftAsTheyAreAndSavingStillSaves) {
    write_file(notes_file(), "caf\xe9");
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    // No banner on the Preferences page: config.toml was read.
    EXPECT_EQ(count_pixels(preferences_picture(), 217, 0, 880, 570, error_coloured), 0);
    window->click(sidebar_x, computer_notes_row_y);
    ASSERT_TRUE(eventually([&] { return count_pixels(window->picture(), 217, 0, 880, 570, error_coloured) > 0; }));
    EXPECT_TRUE(window->screenshot("settings-en-notes-unreadable"));

    // The editor takes no typing; Save writes config.toml and says so.
    window->click(field_x, 450);
    window->type("lost");
    window->click(save_x, save_y);
    ASSERT_TRUE(eventually([&] { return count_pixels(window->picture(), 217, 576, 880, 640, success_coloured) > 0; }));
    // The typing came before the click on Save: none of it is in the editor.
    EXPECT_EQ(count_pixels(window->picture(), 255, 180, 840, 510, [](Colour c) { return c.red > 160 && c.blue > 160; }),
              0);
    EXPECT_TRUE(fs::exists(configuration_file()));
    EXPECT_EQ(contents_of(notes_file()), "caf\xe9");
    // The editor has the fill of a widget that takes no input.
    EXPECT_EQ(window->picture().at(field_x, 450), line_colour);
}

TEST_F(SettingsWindowTest, SettingsAndNotesThatCannotBeReadAreToldInOneBannerOverAnEditorThatTakesNoInput) {
    write_file(configuration_file(), "colour = \"red\"\n");
    write_file(notes_file(), "caf\xe9");
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    window->click(sidebar_x, computer_notes_row_y);
    ASSERT_TRUE(eventually([&] { return window->picture().at(field_x, 450) == line_colour; }));
    EXPECT_TRUE(window->screenshot("settings-en-load-failed-notes-unreadable"));
}

} // namespace
} // namespace mirtel::app
