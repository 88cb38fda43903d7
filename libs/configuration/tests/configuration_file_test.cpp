/*
 * Exercises the settings file from text to disk and back: parse turns TOML into a record or an
 * error, to_text writes a record as TOML, and load and save do the same against a path. The
 * parsing tests fix the wording and position of errors, because users read them after editing the
 * file by hand. The disk tests share a fixture with a fresh directory for each test, and look at
 * file modes, leftover temporaries and old contents as well as at the returned result. Absent keys
 * stay absent throughout, so an empty file and an empty record correspond.
 */
#include "mirtel/configuration/configuration_file.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace mirtel::configuration {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using support::test_fixtures::contents_of;
using support::test_fixtures::write_file;

// Picks the reason out of a multi-line error: "a\nb\n" gives "b". The result is a copy, so it
// doesn't depend on the text passed in.
std::string last_line(std::string const& text) {
    std::string_view lines = text;
    // Just one newline is dropped. Without this the search below would find the final newline and
    // return an empty string.
    if (lines.ends_with('\n'))
        lines.remove_suffix(1);
    // When there is no newline, rfind gives npos, and adding 1 wraps it to 0, so the whole text is
    // returned.
    return std::string(lines.substr(lines.rfind('\n') + 1));
}

TEST(ConfigurationFileParse, RefusesWithTheReasonOnTheLastLine) {
    // Shared ending of the unknown-field messages. It lists the keys in the order to_text writes
    // them.
    constexpr std::string_view five_keys =
        "expected one of `language`, `computer_notes_path`, `read_aloud`, `shortcut`, `shortcut_mode`";
    struct Case {
        std::string_view document;
        std::string reason;
    };
    // Variant names, modifiers and key names are all matched with exact case, so "IT", "Press" and
    // "f12" are refused. A table header is treated like any other unknown key, which is why
    // [general] gets the same message as colour.
    Case const cases[] = {
        {"language = \"IT\"", "unknown variant `IT`, expected one of `auto`, `it`, `en`, `lt`"},
        {"language = \"Auto\"", "unknown variant `Auto`, expected one of `auto`, `it`, `en`, `lt`"},
        {"language = 1", "wanted string or table"},
        {"language = true", "wanted string or table"},
        {"language = [\"it\"]", "wanted string or table"},
        {"language = 1979-05-27", "wanted string or table"},
        {"read_aloud = \"true\"", "invalid type: string \"true\", expected a boolean"},
        {"read_aloud = 5", "invalid type: integer `5`, expected a boolean"},
        {"read_aloud = 1.5", "invalid type: floating point `1.5`, expected a boolean"},
        {"computer_notes_path = false", "invalid type: boolean `false`, expected a string"},
        {"shortcut = 12", "invalid type: integer `12`, expected a string"},
        {"shortcut = \"Ctrl+f12\"",
         "\"f12\" in the shortcut \"Ctrl+f12\" is not a key name such as F12, Space or KeyH."},
        {"shortcut = \"Hyper+KeyH\"", "\"Hyper\" in the shortcut \"Hyper+KeyH\" is not Ctrl, Alt, Shift or Super."},
        {"shortcut_mode = \"Press\"", "unknown variant `Press`, expected `push_to_talk` or `press`"},
        {"shortcut_mode = 0", "wanted string or table"},
        {"colour = \"red\"", "unknown field `colour`, " + std::string(five_keys)},
        {"[general]\nlanguage = \"it\"", "unknown field `general`, " + std::string(five_keys)},
        // Control characters a TOML string can spell reach no terminal.
        {"language = \"\\u001b[2J\\u0007\"",
         "unknown variant `\\u{1b}[2J\\u{7}`, expected one of `auto`, `it`, `en`, `lt`"},
        {"\"\\u001b]0;x\\u0007\" = 1", "unknown field `\\u{1b}]0;x\\u{7}`, " + std::string(five_keys)},
        {"language = \"it\"\nlanguage = \"en\"", "duplicate key"},
        // The first failure in the file wins, whatever the keys' alphabetical order.
        {"shortcut_mode = \"hold\"\ncolour = 1", "unknown variant `hold`, expected `push_to_talk` or `press`"},
        {"read_aloud = 1\nlanguage = 1", "invalid type: integer `1`, expected a boolean"},
    };
    for (auto const& c : cases) {
        auto const file = ConfigurationFile::parse(c.document);
        ASSERT_FALSE(file) << c.document;
        EXPECT_EQ(last_line(file.error()), c.reason) << c.document;
        // Together with the last-line comparison this covers both ends of the message; the quoted
        // source line between them is left to the next two tests.
        EXPECT_TRUE(file.error().starts_with("TOML parse error at line ")) << file.error();
        EXPECT_TRUE(file.error().ends_with("\n")) << file.error();
    }
}

TEST(ConfigurationFileParse, ErrorTextIsExact) {
    auto const file = ConfigurationFile::parse("# mine\n\nread_aloud = \"yes\"\n");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "TOML parse error at line 3, column 14\n"
                            "  |\n"
                            "3 | read_aloud = \"yes\"\n"
                            "  |              ^^^^^\n"
                            "invalid type: string \"yes\", expected a boolean\n");
}

TEST(ConfigurationFileParse, ErrorTextMarksTheOffendingPartOfItsLine) {
    struct Case {
        std::string_view name;
        std::string_view document;
        std::string_view first_four_lines;
    };
    // Two measures are in play. The reported column counts characters of the source, while the
    // carets follow the line as displayed after escaping. In the tab case the value is at source
    // column 15, but the tab is shown as two characters, so the carets start one place further
    // right.
    Case const cases[] = {
        {"a wider gutter from line 10 on, without the line's carriage return",
         "\n\n\n\n\n\n\n\n\n  colour = 1 # red\r\n",
         "TOML parse error at line 10, column 3\n"
         "   |\n"
         "10 |   colour = 1 # red\n"
         "   |   ^^^^^^\n"},
        {"columns count characters; a table header's key is marked", "[\"général\"]",
         "TOML parse error at line 1, column 2\n"
         "  |\n"
         "1 | [\"général\"]\n"
         "  |  ^^^^^^^^^\n"},
        {"a value that goes on below its line is marked to the line's end", "read_aloud = \"\"\"yes\nno\"\"\"",
         "TOML parse error at line 1, column 14\n"
         "  |\n"
         "1 | read_aloud = \"\"\"yes\n"
         "  |              ^^^^^^\n"},
        {"text that is not TOML", "computer_notes_path = \"é\" x",
         "TOML parse error at line 1, column 27\n"
         "  |\n"
         "1 | computer_notes_path = \"é\" x\n"
         "  |                           ^\n"},
        {"the line's control characters escaped, the carets under what they are beside",
         "language = \"it\"\x1b\x07\0 x\n"sv,
         "TOML parse error at line 1, column 16\n"
         "  |\n"
         "1 | language = \"it\"\\u{1b}\\u{7}\\0 x\n"
         "  |                ^^^^^^\n"},
        {"a tab escaped like the others", "\tread_aloud = \"yes\"",
         "TOML parse error at line 1, column 15\n"
         "  |\n"
         "1 | \\tread_aloud = \"yes\"\n"
         "  |                ^^^^^\n"},
    };
    // Only the first four lines are compared, which leaves the reason line open; for text that
    // isn't TOML no particular wording is required here.
    for (auto const& c : cases) {
        auto const file = ConfigurationFile::parse(c.document);
        ASSERT_FALSE(file) << c.name;
        EXPECT_TRUE(file.error().starts_with(c.first_four_lines)) << c.name << ":\n" << file.error();
    }
}

// `parts` copies of `part` joined by `separator`.
std::string repeated(std::string_view part, std::string_view separator, std::size_t parts) {
    // The first copy is placed before the loop so that no separator leads or trails: repeated("x",
    // ".", 3) gives "x.x.x". A count of 0 would still give one copy, so callers pass at least 1.
    std::string text(part);
    for (std::size_t i = 1; i < parts; ++i)
        (text += separator) += part;
    return text;
}

// The parser must notice excess depth before it recurses that far, and each way of nesting needs
// its own case. A regression here would probably crash the test program instead of failing one
// assertion.
TEST(ConfigurationFileParse, RefusesNestingThatWouldExhaustTheStack) {
    constexpr std::size_t hostile = 31000; // parts or brackets: about 62 KB, far beyond the stack's depth
    std::string const too_deep_key = "key nested too deeply: more than 16 dotted parts";
    std::string const too_deep_value = "value nested too deeply: more than 16 arrays or inline tables";
    struct Case {
        std::string_view name;
        std::string document;
        std::string first_line;
        std::string reason;
    };
    // Each column is where the seventeenth level begins. Parts written "x." are 2 characters wide,
    // so it is 16 * 2 + 1 = 33, moved on by 1 for "[" and by 2 for "[[". Quoted parts with " . "
    // are 6 wide: 16 * 6 + 1 = 97. After "a = ", brackets give 4 + 17 = 21, and "{b=" gives 4 + 16
    // * 3 + 1 = 53.
    Case const cases[] = {
        {"a dotted key", repeated("x", ".", hostile) + " = 1\n", "TOML parse error at line 1, column 33", too_deep_key},
        {"a table header", "language = \"it\"\n[" + repeated("x", ".", hostile) + "]\n",
         "TOML parse error at line 2, column 34", too_deep_key},
        {"a header of an array of tables", "[[" + repeated("x", ".", hostile) + "]]\n",
         "TOML parse error at line 1, column 35", too_deep_key},
        {"quoted parts with blanks around the dots", repeated("'x'", " . ", hostile) + " = 1\n",
         "TOML parse error at line 1, column 97", too_deep_key},
        {"a dotted key inside an inline table", "a = { " + repeated("b", ".", hostile) + " = 1 }\n",
         "TOML parse error at line 1, column 39", too_deep_key},
        {"arrays", "a = " + std::string(hostile, '[') + std::string(hostile, ']') + "\n",
         "TOML parse error at line 1, column 21", too_deep_value},
        {"inline tables", "a = " + repeated("{b=", "", hostile) + "1" + std::string(hostile, '}') + "\n",
         "TOML parse error at line 1, column 53", too_deep_value},
    };
    for (Case const& c : cases) {
        auto const file = ConfigurationFile::parse(c.document);
        ASSERT_FALSE(file) << c.name;
        // The added newline makes the column match in full, so 33 can't pass for 330. Failure
        // output is cut to 80 characters because the quoted source line may be about 62 KB long.
        EXPECT_TRUE(file.error().starts_with(c.first_line + "\n")) << c.name << ": " << file.error().substr(0, 80);
        EXPECT_EQ(last_line(file.error()), c.reason) << c.name;
    }

    // The usual form, one caret under the first part too many.
    EXPECT_EQ(ConfigurationFile::parse("a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q = 1").error(),
              "TOML parse error at line 1, column 33\n"
              "  |\n"
              "1 | a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q = 1\n"
              "  |" +
                  std::string(33, ' ') +
                  "^\n"
                  "key nested too deeply: more than 16 dotted parts\n");
}

// Guards the other side of the depth limit: a document at exactly 16 levels, or one with many dots
// and brackets inside text, must not be turned away for its nesting.
TEST(ConfigurationFileParse, NestingWithinTheLimitsOrInsideTextIsNotRefused) {
    // Getting this message proves that the depth check let the document through, since the key `a`
    // is refused only afterwards.
    std::string const unknown_a = "unknown field `a`, expected one of `language`, `computer_notes_path`, "
                                  "`read_aloud`, `shortcut`, `shortcut_mode`";
    // Sixteen parts and sixteen brackets get as far as the key check.
    EXPECT_EQ(last_line(ConfigurationFile::parse(repeated("a", ".", 16) + " = 1").error()), unknown_a);
    EXPECT_EQ(last_line(ConfigurationFile::parse("[" + repeated("a", ".", 16) + "]").error()), unknown_a);
    // Fifteen arrays around one inline table make sixteen levels, so this also shows that both
    // kinds may be mixed right up to the limit.
    EXPECT_EQ(
        last_line(ConfigurationFile::parse("a = " + std::string(15, '[') + "{b = 1}" + std::string(15, ']')).error()),
        unknown_a);

    // Dots and brackets in strings and comments are text, in all four kinds of string.
    std::string const dots = repeated("x", ".", 100);
    std::string const brackets = std::string(100, '[') + std::string(100, '{');
    auto const file = ConfigurationFile::parse("# " + dots + brackets + "\n" +                                   //
                                               "computer_notes_path = \"" + dots + "\\\"" + brackets + "\" # " + //
                                               brackets + "\n" +                                                 //
                                               "language = '" + dots + brackets + "'\n" +                        //
                                               "shortcut = \"\"\"" + dots + "\n" + brackets + "\\\"\"\"\"\"\"\n" +
                                               "shortcut_mode = '''\n" + dots + brackets + "'''''\n");
    ASSERT_FALSE(file);
    EXPECT_TRUE(file.error().starts_with("TOML parse error at line 3, column 12\n")) << file.error().substr(0, 200);
    EXPECT_EQ(last_line(file.error()),
              "unknown variant `" + dots + brackets + "`, expected one of `auto`, `it`, `en`, `lt`");
}

TEST(ConfigurationFileParse, TakesEveryKeyInAnyOrderAndForm) {
    // Mixes quoting styles, a quoted key and a trailing comment. Blanks around the shortcut's
    // parts are ignored and "cmd" is read as Super, whereas the blanks in the notes path belong to
    // the value and are kept.
    auto const file = ConfigurationFile::parse("# settings\n"
                                               "shortcut_mode = 'press'\n"
                                               "\n"
                                               "shortcut = \" cmd + KeyH \"  # by hand\n"
                                               "read_aloud = false\n"
                                               "computer_notes_path = '''  ~/notes.md  '''\n"
                                               "\"language\" = \"lt\"\n");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(*file, (ConfigurationFile{
                         .language = LanguagePreference::Lt,
                         .computer_notes_path = "  ~/notes.md  ",
                         .read_aloud = false,
                         .shortcut = Shortcut{.modifiers = modifier_super, .key = 26},
                         .shortcut_mode = ShortcutMode::Press,
                     }));

    // Comments, blank lines and a Windows line ending add no keys, so the result equals a default
    // record and is not an error.
    for (std::string_view empty : {"", "# only a comment\n\n", "\n\r\n"}) {
        auto const nothing = ConfigurationFile::parse(empty);
        ASSERT_TRUE(nothing) << nothing.error();
        EXPECT_EQ(*nothing, ConfigurationFile{});
    }
    // An empty string is accepted as a value for this key.
    EXPECT_EQ(ConfigurationFile::parse("computer_notes_path = \"\"")->computer_notes_path, "");
}

TEST(ConfigurationFileText, WritesOneLinePerPresentKeyInOrder) {
    // The notes path is left out on purpose, to show that an absent key gets no line. read_aloud
    // is false but present, so it does get one.
    ConfigurationFile file{
        .language = LanguagePreference::It,
        .read_aloud = false,
        .shortcut = Shortcut{.modifiers = modifier_ctrl | modifier_shift, .key = 26},
        .shortcut_mode = ShortcutMode::Press,
    };
    EXPECT_EQ(file.to_text(), "language = \"it\"\n"
                              "read_aloud = false\n"
                              "shortcut = \"Ctrl+Shift+KeyH\"\n"
                              "shortcut_mode = \"press\"\n");
    EXPECT_EQ((ConfigurationFile{.shortcut_mode = ShortcutMode::PushToTalk}.to_text()),
              "shortcut_mode = \"push_to_talk\"\n");
    EXPECT_EQ((ConfigurationFile{.computer_notes_path = "/home/ana/notes.md", .read_aloud = true}.to_text()),
              "computer_notes_path = \"/home/ana/notes.md\"\nread_aloud = true\n");
    // With no keys the text is empty: there is no header or comment.
    EXPECT_EQ(ConfigurationFile{}.to_text(), "");
}

TEST(ConfigurationFileText, EscapesEveryControlCharacterSoThatTheTextReadsBack) {
    // Starts with characters that need care for different reasons: the double quote and backslash
    // must be escaped, while the apostrophe, the accented letter and the emoji must come out
    // unchanged.
    std::string awkward = "a\"b\\c'd\u00e9\U0001F600 ";
    // Appends all 32 control characters from 0x00 to 0x1f. They are added one at a time as char,
    // so the zero byte becomes part of the string and doesn't end it.
    for (int c = 0; c < 0x20; ++c)
        awkward += static_cast<char>(c);
    // DEL lies outside the loop's range, yet TOML forbids it unescaped as well.
    awkward += '\x7f';
    ConfigurationFile const file{.computer_notes_path = awkward};
    auto const text = file.to_text();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "computer_notes_path = \"a\\\"b\\\\c'd\u00e9\U0001F600 "
                     "\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000B\\f\\r\\u000E\\u000F"
                     "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001A\\u001B\\u001C"
                     "\\u001D\\u001E\\u001F\\u007F\"\n");
    EXPECT_EQ(ConfigurationFile::parse(*text), file);

    // The byte 0xff can't occur in UTF-8. Writing fails at this point, because load would refuse a
    // file containing it.
    auto const not_utf8 = ConfigurationFile{.computer_notes_path = "notes\xff.md"}.to_text();
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error(), "computer_notes_path is not valid UTF-8");
}

// A fresh directory standing in for the home directory, removed afterwards.
class ConfigurationFileOnDisk : public testing::Test {
protected:
    // Only the path is worked out here. Neither .config nor the file exists yet, so each test
    // starts as on a first run and creates what it needs.
    void SetUp() override {
        home_ = directory_.path();
        path_ = home_ / ".config" / "mirtel" / "config.toml";
    }

    // Uses stat, which follows symbolic links, so for a link this is the mode of its target. The
    // mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
    // comparison with 0600 also shows that none of those three is set.
    static mode_t mode_of(fs::path const& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    // Every entry of the directory, to see that no temporary file is left.
    static std::vector<std::string> entries_of(fs::path const& directory) {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to compare with a
        // fixed list. Hidden files are included, which matters because the temporaries start with
        // a dot.
        std::ranges::sort(names);
        return names;
    }

    // Declared first, so the directory exists before SetUp asks for its path.
    support::test_fixtures::TemporaryDirectory directory_{"mirtel-configuration"};
    fs::path home_;
    fs::path path_;
    // Shared sample record without a notes path. Its text is longer than 8 bytes, which the test
    // with a limited file size relies on.
    ConfigurationFile const typical_{
        .language = LanguagePreference::It,
        .read_aloud = false,
        .shortcut = Shortcut{.modifiers = modifier_ctrl | modifier_shift, .key = 26},
        .shortcut_mode = ShortcutMode::Press,
    };
};

TEST_F(ConfigurationFileOnDisk, SaveCreatesTheDirectoriesAndLoadReadsTheRecordBack) {
    // Neither the file nor its directories exist at this point: that counts as an empty record,
    // not as a failure.
    EXPECT_EQ(ConfigurationFile::load(path_), ConfigurationFile{});

    ASSERT_TRUE(typical_.save(path_));
    EXPECT_EQ(contents_of(path_), typical_.to_text().value());
    EXPECT_EQ(mode_of(path_), 0600u);
    EXPECT_EQ(entries_of(path_.parent_path()), std::vector<std::string>{"config.toml"});
    EXPECT_EQ(ConfigurationFile::load(path_), typical_);

    // Sets all five keys, with a path holding quotes, a tab and outer blanks, so that a loss in
    // either writing or reading shows up. This save also replaces an existing file, where the
    // first one created it.
    ConfigurationFile const every_key{
        .language = LanguagePreference::Auto,
        .computer_notes_path = "  ~/Documents/\"my\" notes\t.md ",
        .read_aloud = true,
        .shortcut = Shortcut{.modifiers = modifier_alt | modifier_super, .key = 215},
        .shortcut_mode = ShortcutMode::PushToTalk,
    };
    ASSERT_TRUE(every_key.save(path_));
    EXPECT_EQ(ConfigurationFile::load(path_), every_key);

    // Saving an empty record leaves an empty file in place and doesn't delete it.
    ASSERT_TRUE(ConfigurationFile{}.save(path_));
    EXPECT_EQ(contents_of(path_), "");
}

TEST_F(ConfigurationFileOnDisk, ShortcutTypedByHandIsWrittenInItsOwnForm) {
    write_file(path_, "shortcut = \"cmd + KeyH\"\n");
    auto const file = ConfigurationFile::load(path_);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->save(path_));
    // The record holds the parsed shortcut and not its spelling, so "cmd" comes back as "Super"
    // and the blanks are gone.
    EXPECT_EQ(contents_of(path_), "shortcut = \"Super+KeyH\"\n");
}

TEST_F(ConfigurationFileOnDisk, SaveOverAWiderFileLeavesMode0600) {
    write_file(path_, "read_aloud = true\n");
    // Set explicitly because the mode of a newly created file depends on the process's umask. The
    // save is expected to narrow the mode, not carry it over.
    fs::permissions(path_, fs::perms(0644));
    ASSERT_TRUE(typical_.save(path_));
    EXPECT_EQ(mode_of(path_), 0600u);
    EXPECT_EQ(contents_of(path_), typical_.to_text().value());
}

TEST_F(ConfigurationFileOnDisk, SaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
    fs::path const real = home_ / "dotfiles" / "mirtel.toml";
    write_file(real, "read_aloud = true\n");
    // Creating a link makes no directories, so the one that will hold it has to exist first.
    fs::create_directories(path_.parent_path());
    // A relative target is resolved from the link's own directory: two steps up from
    // .config/mirtel is the home directory, then down into dotfiles.
    fs::create_symlink("../../dotfiles/mirtel.toml", path_);

    ASSERT_TRUE(typical_.save(path_));
    // Renaming a new file straight onto this path would replace the link itself and leave the real
    // file with its old contents, so the save has to find the target first.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(contents_of(real), typical_.to_text().value());
    EXPECT_EQ(mode_of(real), 0600u);
    // Looks beside the real file, because that directory must be free of leftovers too.
    EXPECT_EQ(entries_of(real.parent_path()), std::vector<std::string>{"mirtel.toml"});
}

TEST_F(ConfigurationFileOnDisk, FailedSaveLeavesWhatWasThere) {
    // A directory where config.toml should be.
    fs::create_directories(path_ / "kept");
    auto const over_directory = typical_.save(path_);
    ASSERT_FALSE(over_directory);
    EXPECT_EQ(over_directory.error(), path_.string() + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(path_ / "kept"));
    EXPECT_EQ(entries_of(path_.parent_path()), std::vector<std::string>{"config.toml"});

    // A file where a parent directory should be.
    fs::remove_all(home_ / ".config");
    write_file(home_ / ".config", "not a directory");
    auto const under_file = typical_.save(path_);
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), path_.string() + ": Not a directory");
    EXPECT_EQ(contents_of(home_ / ".config"), "not a directory");
}

TEST_F(ConfigurationFileOnDisk, WriteFailingPartWayLeavesTheOldFileWhole) {
    std::string const old_text = "language = \"lt\"\n";
    write_file(path_, old_text);
    // Writes beyond a few bytes fail with EFBIG, as on a full disk.
    auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Lowers only the soft limit. The hard limit stays as it was, so the old value can be restored
    // without privileges. The first line of the saved text alone is 16 bytes, so 8 is sure to be
    // exceeded.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged only after the limit and the signal handler are back. A
    // failing ASSERT returns at once, and would leave later tests in this process unable to write
    // more than 8 bytes to a file.
    auto const saved = typical_.save(path_);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), path_.string() + ": File too large");
    // The old text survives because the failure happens before the target is replaced, and the
    // half-written temporary is cleaned up as well.
    EXPECT_EQ(contents_of(path_), old_text);
    EXPECT_EQ(entries_of(path_.parent_path()), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigurationFileOnDisk, LoadFailuresNameThePath) {
    fs::create_directories(path_);
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": Is a directory");
    // Plain remove is enough since the directory is empty, and it frees the path for the files
    // below.
    fs::remove(path_);

    write_file(path_, "language = \"it\xff\"\n");
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": Not valid UTF-8 text");

    write_file(path_, "language = \"IT\"\n");
    // The expected text is built from parse itself, so this test fixes only the path prefix and
    // doesn't depend on the wording of parse errors.
    EXPECT_EQ(ConfigurationFile::load(path_).error(),
              path_.string() + ": " + ConfigurationFile::parse("language = \"IT\"").error());
}

TEST_F(ConfigurationFileOnDisk, LoadRefusesWhatIsNotASmallRegularFileWithoutWaiting) {
    fs::create_directories(path_.parent_path());
    // A FIFO with no writer: opening it to read would wait for ever.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    // The file type has to be determined without a blocking open; otherwise the test would hang
    // here and report nothing.
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": Not a regular file");
    fs::remove(path_);

    // An endless device behind a symbolic link.
    fs::create_symlink("/dev/zero", path_);
    // The check applies to what the link leads to. A link to an ordinary file remains acceptable,
    // as the test that saves through one shows.
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": Not a regular file");
    fs::remove(path_);

    // 1 MiB is read; one byte more is refused, as is a huge sparse file.
    std::string const mebibyte_of_comment = "#" + std::string((1u << 20) - 2, ' ') + "\n";
    write_file(path_, mebibyte_of_comment);
    EXPECT_EQ(ConfigurationFile::load(path_), ConfigurationFile{});
    write_file(path_, mebibyte_of_comment + " ");
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": File too large (more than 1 MiB)");
    // 8 << 30 bytes is 8 GiB, which takes hardly any disk space where sparse files are supported.
    // The wide type keeps the shift from overflowing an int.
    fs::resize_file(path_, std::uintmax_t{8} << 30);
    EXPECT_EQ(ConfigurationFile::load(path_).error(), path_.string() + ": File too large (more than 1 MiB)");
}

TEST_F(ConfigurationFileOnDisk, SaveRemovesTheTemporaryOfAKilledSaveAndNothingElse) {
    // Stands for what a save leaves behind when it is killed before its final step: the target's
    // name with a leading dot, a fixed marker and six varying characters.
    write_file(path_.parent_path() / ".config.toml.mirtel-tmp-x7Qa2Z", "language = \"lt\"\n");
    // The user's own copies, and another file's temporary.
    std::vector<std::string> const kept = {".account.json.mirtel-tmp-x7Qa2Z", ".config.toml.2024v1",
                                           ".config.toml.backup", ".config.toml.x7Qa2Z", "config.toml~"};
    for (std::string const& name : kept)
        write_file(path_.parent_path() / name, "language = \"en\"\n");
    ASSERT_TRUE(typical_.save(path_));
    // The list is the kept files plus the saved one. The abandoned temporary is absent from it, so
    // the comparison demands both its removal and the survival of the others.
    std::vector<std::string> expected = kept;
    expected.push_back("config.toml");
    std::ranges::sort(expected);
    EXPECT_EQ(entries_of(path_.parent_path()), expected);
    // Comparing names alone would miss a neighbour that had been overwritten, so the contents are
    // read too.
    for (std::string const& name : kept)
        EXPECT_EQ(contents_of(path_.parent_path() / name), "language = \"en\"\n") << name;
}

} // namespace
} // namespace mirtel::configuration
