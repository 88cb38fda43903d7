/*
 * Tests saving, removing and reading against real files in a temporary directory. The tests cover
 * which leftover temporary files are cleared away, which targets a save refuses and leaves
 * untouched, what owner, group and mode a new file gets, and how reading fails. Permission cases
 * run in a forked child that gives up root's rights and reports back through a pipe, because root
 * passes the ordinary permission checks. Without root, the cases that need it are left out and the
 * test is marked as skipped.
 */
#include "mirtel/support/file_access.h"

#include "mirtel/support/unique_fd.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mirtel::support {
namespace {

namespace fs = std::filesystem;
using test_fixtures::contents_of;
using test_fixtures::names_in;
using test_fixtures::write_file;

// The mode is set after writing, so that 0444 does not stand in the way of the write and the umask
// takes no bits from 0666.
void write_file(fs::path const& path, std::string_view contents, mode_t mode) {
    test_fixtures::write_file(path, contents);
    ::chmod(path.c_str(), mode);
}

// Enough of a file to tell whether anything about it changed.
std::string kind_mode_and_contents(fs::path const& path) {
    // lstat does not follow symbolic links, so a link put in the file's place would show up as a
    // changed mode.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return "missing";
    // Reading a FIFO would wait for a writer.
    return std::to_string(status.st_mode) + " " + (S_ISREG(status.st_mode) ? contents_of(path) : "");
}

// A user without privileges that a test running as root can become, and its
// group (Debian's nobody and nogroup).
constexpr uid_t nobody = 65534;

// Gives `directory`, the directories above it up to the system's temporary
// directory, and `file`, to nobody, so that nobody can save there (as root).
void give_to_nobody(fs::path const& directory, std::optional<fs::path> const& file) {
    // The system's temporary directory itself is not given away. The second condition ends the
    // walk at the root directory, should `directory` not lie below it.
    for (fs::path path = directory; path != fs::temp_directory_path() && path.has_relative_path();
         path = path.parent_path()) {
        EXPECT_EQ(::chown(path.c_str(), nobody, nobody), 0) << path;
    }
    if (file) {
        EXPECT_EQ(::chown(file->c_str(), nobody, nobody), 0) << *file;
    }
}

// What `run` gives ("ok", or what went wrong), run in a child process as
// `user` (its group the same number) with the supplementary `groups`. A test
// that does not run as root runs it as its own user.
std::string in_child_process_as(uid_t user, std::vector<gid_t> const& groups, std::function<std::string()> const& run) {
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    pid_t const child = ::fork();
    // The child's answer must travel through the pipe: a failed expectation in here would be
    // recorded in the child's memory and lost. It leaves by _exit, so that it neither carries on
    // with the parent's tests nor runs the parent's clean-up.
    if (child == 0) {
        ::close(ends[0]);
        std::string outcome;
        // The order matters: groups first, then the group id, the user id last, since a process
        // that is no longer root may not change its groups. Setting the real, effective and saved
        // ids together leaves no way back to root.
        if (::geteuid() == 0 && user != 0 &&
            (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(user, user, user) != 0 ||
             ::setresuid(user, user, user) != 0))
            outcome = "cannot become user " + std::to_string(user);
        else
            outcome = run();
        (void)!::write(ends[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string outcome;
    char buffer[256];
    // Reading comes before waitpid, because a child with more to say than the pipe holds would
    // block while the parent waited for it. The loop can end only since the parent has closed its
    // own copy of the writing end.
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    // If fork failed, child is -1 and the outcome stays empty, which no caller takes for "ok".
    // waitpid(-1) would wait for any child, so it is not called then.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return outcome;
}

// Gives each test its own directory and the path of an account.json in it. Only the path is set
// up: no file is there until a test makes one. temporary_ owns the directory; the other two
// members are derived from it.
class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = temporary_.path();
        path_ = directory_ / "account.json";
    }

    test_fixtures::TemporaryDirectory temporary_{"mirtel-files"};
    fs::path directory_;
    fs::path path_;
};

TEST_F(FileAccessTest, TheTemporaryOfAReplacementAtWorkIsKept) {
    // Another process in the middle of its own replacement holds its
    // temporary file locked; once it is gone, so is its lock.
    fs::path const in_use = directory_ / ".account.json.mirtel-tmp-Wrk123";
    write_file(in_use, "being written");
    // An flock lock belongs to the open file, not to the process, so this one conflicts with a
    // second open in the same process just as another process's lock would.
    UniqueFd writer(::open(in_use.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer);
    ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);

    // The name is one that a save would otherwise clear away, so only the lock protects the file
    // through both calls.
    ASSERT_TRUE(replace_file(path_, "new", 0600));
    ASSERT_TRUE(remove_file(path_));
    EXPECT_EQ(contents_of(in_use), "being written");

    // Closing the only descriptor gives up the lock, and the same file now counts as a leftover.
    writer.reset();
    ASSERT_TRUE(replace_file(path_, "newer", 0600));
    EXPECT_FALSE(fs::exists(in_use));
    EXPECT_EQ(contents_of(path_), "newer");
}

// The names to keep are near misses: no marker, five or seven characters at the end, a hyphen
// among them, another file's name, no leading dot. The LiNk01 and DiRe01 names match in full, but
// are made as a symbolic link and a directory.
TEST_F(FileAccessTest, OnlyTheMarkedTemporariesOfAKilledSaveAreRemoved) {
    // What a save killed part-way leaves: removed by the next save or removal.
    std::vector<std::string> const leftovers = {".account.json.mirtel-tmp-AbC123", ".account.json.mirtel-tmp-9zY8xW"};
    // The user's own files, and names that only look alike: never removed.
    std::vector<std::string> const kept = {
        ".account.json.AbC123",
        ".account.json.2024v1",
        ".account.json.backup",
        ".account.json.mirtel-tmp-AbC12",
        ".account.json.mirtel-tmp-AbC1234",
        ".account.json.mirtel-tmp-Ab-123",
        ".config.toml.mirtel-tmp-AbC123",
        "account.json.mirtel-tmp-AbC123",
        ".account.json.mirtel-tmp-LiNk01",
        ".account.json.mirtel-tmp-DiRe01",
    };
    struct Case {
        char const* operation;
        std::function<Expected<void, std::error_code>()> run;
        bool leaves_the_file;
    };
    // remove_file comes last, so that it finds the account.json written by the two saves before
    // it.
    Case const cases[] = {
        {"replace_file", [&] { return replace_file(path_, "new", 0600); }, true},
        {"replace_file_keeping_mode", [&] { return replace_file_keeping_mode(path_, "new"); }, true},
        {"remove_file", [&] { return remove_file(path_); }, false},
    };
    for (std::string const& name : kept) {
        // The link points at the first leftover, so a clean-up that followed links would take it
        // for a regular file. It dangles whenever that leftover is gone.
        if (name.ends_with("LiNk01"))
            fs::create_symlink(directory_ / ".account.json.mirtel-tmp-AbC123", directory_ / name);
        else if (name.ends_with("DiRe01"))
            fs::create_directories(directory_ / name);
        else
            write_file(directory_ / name, "the user's own");
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.operation);
        // Each operation should have removed the leftovers, so they are made anew for the next
        // one.
        for (std::string const& name : leftovers)
            write_file(directory_ / name, R"({"email": "e", "refresh_token": "half-of-a-to)");
        ASSERT_TRUE(c.run());
        std::vector<std::string> expected = kept;
        if (c.leaves_the_file)
            expected.push_back("account.json");
        std::ranges::sort(expected);
        EXPECT_EQ(names_in(directory_), expected);
        for (std::string const& name : kept) {
            // symlink_status looks at the link itself, so the link and the directory are left out
            // of the comparison of contents.
            if (fs::is_regular_file(fs::symlink_status(directory_ / name))) {
                EXPECT_EQ(contents_of(directory_ / name), "the user's own") << name;
            }
        }
    }
}

TEST_F(FileAccessTest, AFileTheProcessMayNotWriteIsNotReplaced) {
    // The saves run as a user without privileges: the test's own, or nobody
    // when the test runs as root (only root can give nobody a file of root's).
    bool const root = ::geteuid() == 0;
    struct Case {
        char const* name;
        void (*make)(fs::path const& path);
        bool another_users; // owned by root, not by the saving user
        // The exact error expected, so a save that fails for some other reason does not pass.
        std::error_code refusal;
    };
    Case const cases[] = {
        {"made read-only", [](fs::path const& path) { write_file(path, "old notes", 0444); }, false,
         std::make_error_code(std::errc::permission_denied)},
        {"another user's", [](fs::path const& path) { write_file(path, "old notes", 0644); }, true,
         std::make_error_code(std::errc::permission_denied)},
        {"another user's, read-only", [](fs::path const& path) { write_file(path, "old notes", 0444); }, true,
         std::make_error_code(std::errc::permission_denied)},
        {"a FIFO", [](fs::path const& path) { ::mkfifo(path.c_str(), 0666); }, false,
         make_error_code(FileRefusal::not_a_regular_file)},
        {"a directory", [](fs::path const& path) { fs::create_directory(path); }, false,
         std::make_error_code(std::errc::is_a_directory)},
    };
    std::vector<Case const*> made;
    for (Case const& c : cases) {
        // Without root the test cannot make a file that belongs to someone else.
        if (c.another_users && !root)
            continue;
        fs::path const path = directory_ / c.name / "computer-notes.md";
        fs::create_directories(path.parent_path());
        c.make(path);
        made.push_back(&c);
        // For another user's file only the directory goes to nobody, and the file stays root's.
        // The directory would then let nobody rename a new file over it, so the refusal has to
        // come from the permissions of the file itself.
        if (root)
            give_to_nobody(path.parent_path(), c.another_users ? std::nullopt : std::optional(path));
    }
    // Without root the user asked for is ignored and the saves run as the test's own user.
    // Failures are gathered as text, all of them, so that one run shows every case that went
    // wrong.
    std::string const outcome = in_child_process_as(nobody, {}, [&] {
        std::string failures;
        for (Case const* c : made) {
            fs::path const path = directory_ / c->name / "computer-notes.md";
            std::string const before = kind_mode_and_contents(path);
            // Both ways of saving are tried on the same file, which works because the first
            // refusal must have left it as it was.
            for (bool const keeping_mode : {true, false}) {
                std::string const what = std::string(c->name) + (keeping_mode ? ", keeping the mode: " : ": ");
                auto const replaced =
                    keeping_mode ? replace_file_keeping_mode(path, "new notes") : replace_file(path, "new notes", 0600);
                if (replaced || replaced.error() != c->refusal)
                    failures += what + "not refused with \"" + c->refusal.message() + "\"; ";
                if (kind_mode_and_contents(path) != before)
                    failures += what + "changed; ";
                // The target alone in its directory shows that the refused save left no temporary
                // file behind.
                if (names_in(path.parent_path()) != std::vector<std::string>{"computer-notes.md"})
                    failures += what + "something was left beside it; ";
            }
        }
        return failures.empty() ? "ok" : failures;
    });
    EXPECT_EQ(outcome, "ok");
    // A failed expectation above still fails the test; the skip only marks a run that could not
    // cover every case.
    if (!root)
        GTEST_SKIP() << "the read-only file was refused; another user's file needs root to be made";
}

TEST_F(FileAccessTest, TheNewFileKeepsTheOwnerAndGroupWhereTheProcessMayGiveThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    // chown takes any number, so these two ids need no account on the system.
    constexpr uid_t someone = 4321;
    constexpr gid_t their_group = 4322;
    struct Case {
        char const* name;
        uid_t saver;
        std::vector<gid_t> savers_groups;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t owner_after;
        gid_t group_after;
    };
    // The last two rows differ only in the saver's groups. A process without root may give its
    // file only to a group it belongs to, so the member keeps their_group and the other saver ends
    // up with its own. Neither can give the file back to root, so the owner becomes nobody. Mode
    // 0666 is what lets them write root's file in the first place.
    Case const cases[] = {
        {"root saves another user's file", 0, {}, someone, their_group, 0640, someone, their_group},
        {"root saves a file made read-only", 0, {}, someone, their_group, 0444, someone, their_group},
        {"a member of its group saves it", nobody, {their_group}, 0, their_group, 0666, nobody, their_group},
        {"another user saves it", nobody, {}, 0, their_group, 0666, nobody, nobody},
    };
    for (Case const& c : cases) {
        for (bool const keeping_mode : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (keeping_mode ? ", keeping the mode" : ""));
            fs::path const path = directory_ / c.name / "computer-notes.md";
            // The previous pass has changed contents, owner and perhaps mode, so each pass sets
            // them all again.
            write_file(path, "old notes", c.mode);
            // The saver needs to create files in this directory; the file's own owner and group
            // are set separately on the next line.
            give_to_nobody(path.parent_path(), std::nullopt);
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
            EXPECT_EQ(in_child_process_as(c.saver, c.savers_groups,
                                          [&]() -> std::string {
                                              auto const replaced = keeping_mode
                                                                        ? replace_file_keeping_mode(path, "new notes")
                                                                        : replace_file(path, "new notes", 0600);
                                              return replaced ? "ok" : replaced.error().message();
                                          }),
                      "ok");
            struct stat status {};
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, c.owner_after);
            EXPECT_EQ(status.st_gid, c.group_after);
            // The mask drops the file type and keeps the permission bits. replace_file applies the
            // mode it was given, 0600, whatever the old file had.
            EXPECT_EQ(status.st_mode & 07777, keeping_mode ? c.mode : 0600);
            EXPECT_EQ(contents_of(path), "new notes");
        }
    }
}

TEST_F(FileAccessTest, ReadsAWholeTextOrSaysWhyNot) {
    struct Case {
        char const* name;
        void (*make)(fs::path const& path);
        // The whole result, either the text or the error, is compared at once.
        Expected<std::string, std::error_code> read;
    };
    // In the Latin-1 text, E9 opens a three-byte sequence that the line break cuts off. The FIFO
    // has no writer, so an ordinary blocking open for reading would hang the test. The large file
    // is a single byte over the limit.
    Case const cases[] = {
        {"text", [](fs::path const& path) { write_file(path, "caf\u00e9\n"); }, "caf\u00e9\n"},
        {"an empty file", [](fs::path const& path) { write_file(path, ""); }, ""},
        {"not UTF-8", [](fs::path const& path) { write_file(path, "caf\xe9\n"); },
         std::unexpected(make_error_code(FileRefusal::not_utf8))},
        {"a UTF-8 sequence cut short", [](fs::path const& path) { write_file(path, "\xe2\x80"); },
         std::unexpected(make_error_code(FileRefusal::not_utf8))},
        {"missing", [](fs::path const&) {},
         std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory))},
        {"a directory", [](fs::path const& path) { fs::create_directory(path); },
         std::unexpected(std::make_error_code(std::errc::is_a_directory))},
        {"a FIFO", [](fs::path const& path) { ::mkfifo(path.c_str(), 0600); },
         std::unexpected(make_error_code(FileRefusal::not_a_regular_file))},
        {"over 1 MiB", [](fs::path const& path) { write_file(path, std::string(whole_file_size_limit + 1, 'a')); },
         std::unexpected(make_error_code(FileRefusal::too_large))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const path = directory_ / c.name;
        c.make(path);
        EXPECT_EQ(read_whole_text(path), c.read);
    }
    // The wording is fixed here, as comparing error codes above does not cover it.
    EXPECT_EQ(make_error_code(FileRefusal::not_utf8).message(), "Not valid UTF-8 text");
}

} // namespace
} // namespace mirtel::support
