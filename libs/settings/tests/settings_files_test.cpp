/*
 * Runs the settings form through real files in a throwaway home directory: load it, edit the form,
 * save, then read back bytes, modes and directory listings. Save checks the shortcut first, writes
 * config.toml next and the notes last, and most tests pin what a failure at one of these steps
 * leaves behind. Failures are made for real, with directories and FIFOs in the way of files, a
 * file size limit or a full tmpfs. The helpers that touch process-wide state (umask, signal
 * handler, resource limit, standard error) put it back, and a mount namespace is changed only in a
 * child process.
 */
#include "settings_files.h"

#include "mirtel/configuration/configuration_directory.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mirtel/support/file_access.h"

namespace mirtel::settings {
namespace {

namespace fs = std::filesystem;
using configuration::ConfigurationFile;
using configuration::LanguagePreference;
using configuration::ShortcutMode;

// A fresh home directory, removed with all it holds.
class TemporaryHome {
public:
    fs::path configuration_file() const {
        return configuration::ConfigurationDirectory::of_home(path).configuration_file();
    }
    // Spelled out rather than asked of the library, so a changed default path for the notes makes
    // these tests fail.
    fs::path default_notes() const { return path / ".config/mirtel/computer-notes.md"; }

    support::test_fixtures::TemporaryDirectory directory{"mirtel-settings"};
    // Initialised from `directory`, so it must stay declared after it: members are built in the
    // order of declaration.
    fs::path const path = directory.path();
};

using support::test_fixtures::contents_of;
using support::test_fixtures::names_in;

// The mode is set by chmod after writing because the mode given at creation is cut down by the
// umask; chmod sets exactly these bits.
void write_file(fs::path const& path, std::string_view contents, mode_t mode = 0644) {
    // The call is qualified on purpose: an unqualified one would find this function, with its
    // default mode, and recurse without end.
    support::test_fixtures::write_file(path, contents);
    chmod(path.c_str(), mode);
}

// Follows links, so for a link it gives the mode of the file it leads to. The mask drops the file
// type bits: a regular file's st_mode of 0100640 gives 0640. A failed stat is not told; the zeroed
// status then reads as mode 0.
mode_t mode_of(fs::path const& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The umask can only be read by setting it, so it is 0 between the two calls, for the whole
// process. No other thread may create files meanwhile.
mode_t current_umask() {
    mode_t const mask = umask(0);
    umask(mask);
    return mask;
}

// While it lives, no file of this process grows beyond `bytes`: a write past
// that fails with EFBIG ("File too large"), as a write to a full disk fails.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered: by default it kills the process, and only
    // when it is ignored does the write return EFBIG.
    explicit FileSizeLimit(rlim_t bytes) : previous_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Only the soft limit is lowered. The hard one stays, since a process without privileges
        // could not raise it again and the destructor could not restore the old limit.
        rlimit const limit{bytes, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in the reverse order, so that no moment has the low limit together with the signal's
    // default action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

private:
    rlimit previous_{};
    void (*previous_signal_)(int);
};

// What `run` gives, run in a child process: "ok", "skip: " and why, or what
// went wrong. The child may change what the test process must not (its
// mount namespace).
std::string in_child_process(std::function<std::string()> const& run) {
    int ends[2];
    if (pipe(ends) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    pid_t const child = fork();
    if (child == 0) {
        // The child needs only the writing end and the parent only the reading end; each closes
        // the other.
        close(ends[0]);
        std::string const outcome = run();
        (void)!write(ends[1], outcome.data(), outcome.size());
        // Ends the child without the exit handlers and without flushing stdio buffers copied from
        // the parent, which would be printed twice. Returning instead would carry on the rest of
        // the test run in the child.
        _exit(0);
    }
    // While the parent holds a writing end open, read never reports the end of the data and the
    // loop below would hang.
    close(ends[1]);
    std::string outcome;
    char buffer[256];
    // Reads to the end before waiting: a child with more to say than the pipe holds would block in
    // write while the parent blocked in waitpid.
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(count));
    close(ends[0]);
    // After a failed fork `child` is -1, which waitpid would take as any child. The outcome is
    // then empty, as it is when the child dies early, so a caller expecting "ok" still fails.
    if (child > 0)
        waitpid(child, nullptr, 0);
    return outcome;
}

// Loads with standard error captured; gives what was printed.
std::string load_printing(TemporaryHome const& home, std::optional<SettingsFiles>& files) {
    testing::internal::CaptureStderr();
    files.emplace(SettingsFiles::load(home.path));
    return testing::internal::GetCapturedStderr();
}

// Missing files are no failure: nothing is printed and load_failed() stays false.
TEST(SettingsFiles, WithoutFilesStartsEmptyAndSavesAnEmptyConfigurationAndEmptyNotes) {
    TemporaryHome home;
    std::optional<SettingsFiles> files;
    EXPECT_EQ(load_printing(home, files), "");
    EXPECT_FALSE(files->load_failed());
    EXPECT_EQ(files->form.shortcut, "");
    EXPECT_EQ(files->form.computer_notes, "");
    EXPECT_EQ(files->form.file, ConfigurationFile{});
    // Empty until the first save, so "not saved yet" differs from every outcome.
    EXPECT_FALSE(files->last_save());

    EXPECT_EQ(files->save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(files->last_save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.configuration_file()), "");
    EXPECT_EQ(mode_of(home.configuration_file()), 0600u);
    EXPECT_TRUE(fs::is_regular_file(home.default_notes()));
    EXPECT_EQ(contents_of(home.default_notes()), "");
    // A new notes file gets the ordinary mode of a new file, such as 0644 under a umask of 022,
    // whereas config.toml is private at 0600.
    EXPECT_EQ(mode_of(home.default_notes()), 0666u & ~current_umask());
}

TEST(SettingsFiles, SavesTheEditedFormOverBothFilesKeepingTheNotesFileMode) {
    TemporaryHome home;
    // Readable by others on purpose: the save must narrow config.toml to 0600, while the notes
    // keep their 0640.
    write_file(home.configuration_file(), "language = \"it\"\nshortcut = \"F12\"\n", 0644);
    write_file(home.default_notes(), "The printer is in the hall.", 0640);
    std::optional<SettingsFiles> files;
    EXPECT_EQ(load_printing(home, files), "");
    EXPECT_EQ(files->form.shortcut, "F12");
    EXPECT_EQ(files->form.computer_notes, "The printer is in the hall.");

    // Saving trims the text and gives the modifiers their written form, so the file gets
    // "Ctrl+Shift+KeyH". The language, untouched in the form, must survive.
    files->form.shortcut = "  ctrl + shift + KeyH ";
    files->form.file.read_aloud = false;
    files->form.file.shortcut_mode = ShortcutMode::Press;
    files->form.computer_notes = "Scanner: Canon.";
    EXPECT_EQ(files->save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.configuration_file()),
              "language = \"it\"\nread_aloud = false\nshortcut = \"Ctrl+Shift+KeyH\"\nshortcut_mode = \"press\"\n");
    EXPECT_EQ(mode_of(home.configuration_file()), 0600u);
    EXPECT_EQ(contents_of(home.default_notes()), "Scanner: Canon.");
    EXPECT_EQ(mode_of(home.default_notes()), 0640u);
    // The form is not normalised by saving.
    EXPECT_EQ(files->form.shortcut, "  ctrl + shift + KeyH ");
}

TEST(SettingsFiles, TurnsTheShortcutTextIntoTheFilesShortcut) {
    struct Case {
        std::string text;
        // Empty when the text is blank, and a no-break space counts as blank. The default
        // shortcut, once typed, is kept as a value and not dropped as if unset.
        std::optional<configuration::Shortcut> written;
    };
    Case const cases[] = {
        {"", std::nullopt},
        {" \t\u00a0", std::nullopt},
        {" F12 ", configuration::default_shortcut},
        {"Alt+Space", configuration::Shortcut{configuration::modifier_alt, 62}},
    };
    for (Case const& c : cases) {
        // The form starts with another shortcut, so a blank text must clear it and not merely
        // leave the field alone.
        SettingsForm form =
            SettingsForm::of_file({.shortcut = configuration::Shortcut{configuration::modifier_ctrl, 26}}, "");
        form.shortcut = c.text;
        auto const file = form.to_file();
        ASSERT_TRUE(file) << c.text;
        EXPECT_EQ(file->shortcut, c.written) << c.text;
    }
}

// The shortcut is checked before anything is written, so a bad one must not let even the valid
// notes through.
TEST(SettingsFiles, AnInvalidShortcutWritesNeitherFileUntilCorrected) {
    TemporaryHome home;
    write_file(home.configuration_file(), "shortcut = \"F12\"\n");
    write_file(home.default_notes(), "old notes");
    SettingsFiles files = SettingsFiles::load(home.path);
    // Refused because the key is not named as "KeyH" is; the corrected text below differs in that
    // alone.
    files.form.shortcut = "Ctrl+h";
    files.form.computer_notes = "new notes";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::InvalidShortcut{}));
    EXPECT_EQ(contents_of(home.configuration_file()), "shortcut = \"F12\"\n");
    EXPECT_EQ(contents_of(home.default_notes()), "old notes");
    EXPECT_EQ(files.form.shortcut, "Ctrl+h");

    files.form.shortcut = "Ctrl+KeyH";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.configuration_file()), "shortcut = \"Ctrl+KeyH\"\n");
    EXPECT_EQ(contents_of(home.default_notes()), "new notes");
}

TEST(SettingsFiles, CreatesTheDirectoriesOfANotesPathInTheHome) {
    TemporaryHome home;
    // The path is trimmed, "~" becomes the home directory, and neither `notes` nor `notes/this`
    // exists before the save.
    write_file(home.configuration_file(), "computer_notes_path = \" ~/notes/this/pc.md \"\n");
    SettingsFiles files = SettingsFiles::load(home.path);
    files.form.computer_notes = "Printer: Brother.";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.path / "notes/this/pc.md"), "Printer: Brother.");
}

TEST(SettingsFiles, EachWriteFailureNamesItsPath) {
    TemporaryHome home;
    {
        // config.toml is a directory: nothing can replace it, and the notes
        // are not written after it failed.
        fs::create_directories(home.configuration_file());
        std::optional<SettingsFiles> files;
        load_printing(home, files);
        files->form.computer_notes = "notes";
        SaveOutcome const outcome = files->save();
        // Points into `outcome`, which must therefore outlive it. The ASSERT that follows stops
        // the test before a null pointer is read.
        auto const* failure = std::get_if<save_outcome::WriteFailed>(&outcome);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->text.starts_with(home.configuration_file().string() + ": ")) << failure->text;
        EXPECT_FALSE(fs::exists(home.default_notes()));
        // Clears the way for the next block, which uses the same home and writes a regular file at
        // this path.
        fs::remove(home.configuration_file());
    }
    {
        // The notes file read at opening has become a directory by the time
        // of saving: config.toml is written all the same.
        write_file(home.configuration_file(), "computer_notes_path = \"~/notes.md\"\n");
        // A readable file at loading time is needed here: notes that cannot be read when loaded
        // are skipped by save, which then gives Saved and not a failure.
        write_file(home.path / "notes.md", "notes");
        SettingsFiles files = SettingsFiles::load(home.path);
        fs::remove(home.path / "notes.md");
        fs::create_directory(home.path / "notes.md");
        files.form.file.language = LanguagePreference::Lt;
        SaveOutcome const outcome = files.save();
        auto const* failure = std::get_if<save_outcome::WriteFailed>(&outcome);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->text, (home.path / "notes.md").string() + ": Is a directory");
        EXPECT_EQ(contents_of(home.configuration_file()), "language = \"lt\"\ncomputer_notes_path = \"~/notes.md\"\n");
    }
}

TEST(SettingsFiles, NotesThatCannotBeWrittenWholeAreLeftAsTheyWere) {
    TemporaryHome home;
    write_file(home.default_notes(), "The printer is in the hall.", 0640);
    SettingsFiles files = SettingsFiles::load(home.path);
    std::string const longer(4096, 'n');
    files.form.computer_notes = longer;
    // Declared outside the block so that the limit is gone before anything is compared or
    // reported; the test's own output may go to a file too.
    SaveOutcome outcome;
    {
        // The form's config.toml is empty and fits in 64 bytes; the 4096 bytes of notes do not, so
        // the failure falls on the second file.
        FileSizeLimit const room_for_config_toml_alone(64);
        outcome = files.save();
    }
    EXPECT_EQ(outcome, SaveOutcome(save_outcome::WriteFailed{home.default_notes().string() + ": File too large"}));
    EXPECT_EQ(contents_of(home.default_notes()), "The printer is in the hall.");
    EXPECT_EQ(mode_of(home.default_notes()), 0640u);
    // No partly written temporary file may remain beside the two.
    EXPECT_EQ(names_in(home.default_notes().parent_path()),
              (std::vector<std::string>{"computer-notes.md", "config.toml"}));

    // The same object saves again once there is room: the failed save has kept the form's text.
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.default_notes()), longer);
    EXPECT_EQ(mode_of(home.default_notes()), 0640u);
}

// As a user finds it: a file system with no room left, a 64 KiB tmpfs
// mounted in a mount namespace of a child process (which needs root).
TEST(SettingsFiles, NotesOnAFullFileSystemAreLeftAsTheyWere) {
    TemporaryHome home;
    // Expectations that fail in the child would not reach the parent's results, so the body
    // compares by hand and returns a sentence on the first mismatch.
    std::string const outcome = in_child_process([&]() -> std::string {
        // The private remount must come before the tmpfs: with shared propagation the new mount
        // would show up outside the child's namespace too. It covers the home only for the child
        // and goes away with it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", home.path.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: no tmpfs of the test's own: ") + std::strerror(errno);
        // Written before the filler, while there is room.
        write_file(home.default_notes(), "old notes");
        std::ofstream filler(home.path / "filler");
        std::string const block(4096, 'f');
        // The flush makes each block reach the file system at once, so the loop stops at the first
        // block without room, after sixteen at most (64 KiB / 4096).
        while (filler.write(block.data(), block.size()).flush())
            ;
        SettingsFiles files = SettingsFiles::load(home.path);
        // The settings are empty and need no data block, so config.toml is saved and the notes are
        // the first to run out of room.
        files.form.computer_notes = std::string(16384, 'n');
        SaveOutcome const saved = files.save();
        if (saved !=
            SaveOutcome(save_outcome::WriteFailed{home.default_notes().string() + ": No space left on device"}))
            return "the save did not fail for want of room";
        if (contents_of(home.default_notes()) != "old notes")
            return "the notes now hold " + std::to_string(contents_of(home.default_notes()).size()) + " bytes";
        if (names_in(home.default_notes().parent_path()) !=
            std::vector<std::string>{"computer-notes.md", "config.toml"})
            return "a temporary file stayed behind";
        return "ok";
    });
    // A machine that does not allow the mount skips the test; substr drops the six characters of
    // "skip: ".
    if (outcome.starts_with("skip: "))
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "ok");
}

TEST(SettingsFiles, SavingLeavesTheUsersOwnFilesBesideTheNotesAndTheConfiguration) {
    TemporaryHome home;
    fs::path const notes = home.path / "Documents/computer-notes.md";
    write_file(home.configuration_file(), "computer_notes_path = \"~/Documents/computer-notes.md\"\n");
    write_file(notes, "old notes");
    fs::path const documents = notes.parent_path();
    fs::path const settings = home.configuration_file().parent_path();
    // Names close to that of a temporary file: a dot, the file's name and a suffix, even one of
    // six random-looking characters. Only the "mirtel-tmp-" mark tells a leftover from these.
    std::vector<fs::path> const users_own = {
        documents / ".computer-notes.md.backup", documents / ".computer-notes.md.2024v1",
        documents / ".computer-notes.md.Ab12Cd", settings / ".config.toml.backup",
        settings / ".config.toml.Ab12Cd",
    };
    for (fs::path const& path : users_own)
        write_file(path, "the user's own");
    fs::path const leftover = documents / ".computer-notes.md.mirtel-tmp-Ab12Cd";
    write_file(leftover, "half of what a killed save wro");

    SettingsFiles files = SettingsFiles::load(home.path);
    files.form.computer_notes = "new notes";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(notes), "new notes");
    for (fs::path const& path : users_own)
        EXPECT_EQ(contents_of(path), "the user's own") << path;
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(SettingsFiles, ANotesPathThatIsALinkStaysOneAndTheFileItLeadsToKeepsItsMode) {
    TemporaryHome home;
    fs::path const notes = home.path / "documents/this-computer.md";
    write_file(notes, "old notes", 0604);
    fs::create_directories(home.default_notes().parent_path());
    // A relative target is resolved from the link's own directory, so "../../" climbs out of
    // .config/mirtel to the home.
    fs::create_symlink("../../documents/this-computer.md", home.default_notes());
    SettingsFiles files = SettingsFiles::load(home.path);
    EXPECT_EQ(files.form.computer_notes, "old notes");
    files.form.computer_notes = "new notes";
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::Saved{}));
    // Renaming a new file onto the link itself would have put a regular file in its place and left
    // the old notes where it led.
    EXPECT_TRUE(fs::is_symlink(home.default_notes()));
    EXPECT_EQ(contents_of(notes), "new notes");
    EXPECT_EQ(mode_of(notes), 0604u);
}

TEST(SettingsFiles, AConfigurationThatDoesNotParseStartsAnEmptyFormThatSavingReplaces) {
    TemporaryHome home;
    // Well-formed TOML, yet refused: a key the settings do not know counts as a parse error.
    write_file(home.configuration_file(), "colour = \"red\"\n");
    write_file(home.default_notes(), "kept notes");
    std::optional<SettingsFiles> files;
    std::string const printed = load_printing(home, files);
    EXPECT_TRUE(printed.starts_with("mirtel: the settings: " + home.configuration_file().string() +
                                    ": TOML parse error at line 1"))
        << printed;
    EXPECT_TRUE(files->load_failed());
    EXPECT_EQ(files->form.file, ConfigurationFile{});
    // The notes the empty form would write over are read, not emptied.
    EXPECT_EQ(files->form.computer_notes, "kept notes");

    EXPECT_EQ(files->save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.configuration_file()), "");
    EXPECT_EQ(contents_of(home.default_notes()), "kept notes");
}

TEST(SettingsFiles, UnreadableNotesKeepTheConfigurationAndAreLeftAsTheyAre) {
    struct Case {
        char const* name;
        // A plain function pointer, so the lambdas in the table can capture nothing.
        void (*make_unreadable)(fs::path const& notes);
        std::string reason;
    };
    Case const cases[] = {
        {"a directory", [](fs::path const& notes) { fs::create_directories(notes); }, "Is a directory"},
        {"not UTF-8", [](fs::path const& notes) { write_file(notes, "caf\xe9"); }, "Not valid UTF-8 text"},
        {"a FIFO", [](fs::path const& notes) { mkfifo(notes.c_str(), 0600); }, "Not a regular file"},
        {"over 1 MiB",
         [](fs::path const& notes) { write_file(notes, std::string(support::whole_file_size_limit + 1, 'a')); },
         "File too large (more than 1 MiB)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        // Must come before make_unreadable: it brings the directory into being that the notes
        // share, and mkfifo creates no parents.
        write_file(home.configuration_file(), "language = \"lt\"\nshortcut = \"Alt+F1\"\n");
        c.make_unreadable(home.default_notes());
        // Only a regular file is read: opening a FIFO that has no writer would block the test.
        std::string const before = fs::is_regular_file(home.default_notes()) ? contents_of(home.default_notes()) : "";
        std::optional<SettingsFiles> files;
        std::string const printed = load_printing(home, files);
        EXPECT_EQ(printed, "mirtel: the settings: " + home.default_notes().string() + ": " + c.reason + "\n");
        // config.toml was read: no banner says otherwise.
        EXPECT_FALSE(files->load_failed());
        EXPECT_EQ(files->unreadable_notes(), (UnreadableNotes{home.default_notes(), c.reason}));
        EXPECT_EQ(files->form.file.language, LanguagePreference::Lt);
        EXPECT_EQ(files->form.shortcut, "Alt+F1");
        // The empty text stands for notes that were not read, so save must not write it over them,
        // yet it still gives Saved.
        EXPECT_EQ(files->form.computer_notes, "");

        files->form.file.read_aloud = false;
        EXPECT_EQ(files->save(), SaveOutcome(save_outcome::Saved{}));
        EXPECT_EQ(contents_of(home.configuration_file()),
                  "language = \"lt\"\nread_aloud = false\nshortcut = \"Alt+F1\"\n");
        if (fs::is_regular_file(home.default_notes()))
            EXPECT_EQ(contents_of(home.default_notes()), before);
        else
            EXPECT_TRUE(fs::exists(fs::symlink_status(home.default_notes())));
    }
}

TEST(SettingsFiles, ANotesPathFromConfigTomlIsEscapedWhereItIsPrintedOrShown) {
    TemporaryHome home;
    // TOML decodes both escapes, so the path holds a real line break and a right-to-left override.
    write_file(home.configuration_file(), "computer_notes_path = \"~/notes\\nmirtel: forged\\u202E.md\"\n");
    fs::path const notes = home.path / "notes\nmirtel: forged\u202E.md";
    // Both characters are shown as escapes. A raw line break would let the file name start a line
    // of its own that reads like a message of the program.
    std::string const shown = home.path.string() + "/notes\\nmirtel: forged\\u{202e}.md: Is a directory";
    write_file(notes, "old notes");
    SettingsFiles files = SettingsFiles::load(home.path);
    // Swapped only after loading, since notes unreadable from the start would be skipped and the
    // save could not fail.
    fs::remove(notes);
    fs::create_directory(notes);
    EXPECT_EQ(files.save(), SaveOutcome(save_outcome::WriteFailed{shown}));

    std::optional<SettingsFiles> reloaded;
    EXPECT_EQ(load_printing(home, reloaded), "mirtel: the settings: " + shown + "\n");
}

// The two failures are handled apart: save replaces the settings that do not parse with an empty
// file, but does not touch the notes it could not read.
TEST(SettingsFiles, UnreadableSettingsAndNotesAreBothToldAndTheNotesLeftAsTheyAre) {
    TemporaryHome home;
    write_file(home.configuration_file(), "colour = \"red\"\n");
    write_file(home.default_notes(), "caf\xe9");
    std::optional<SettingsFiles> files;
    load_printing(home, files);
    EXPECT_TRUE(files->load_failed());
    EXPECT_EQ(files->unreadable_notes(), (UnreadableNotes{home.default_notes(), "Not valid UTF-8 text"}));
    EXPECT_EQ(files->save(), SaveOutcome(save_outcome::Saved{}));
    EXPECT_EQ(contents_of(home.configuration_file()), "");
    EXPECT_EQ(contents_of(home.default_notes()), "caf\xe9");
}

} // namespace
} // namespace mirtel::settings
