/*
 * Exercises saving, loading and deleting the account file on a real file system, inside a
 * temporary home directory made for each test. The tests put a file, link, FIFO or directory at
 * the account path, call one of the three operations, then look at the returned error text and at
 * what is left on disk. Together they fix three rules: a missing file is not an error, a save
 * replaces the file as a whole, and a delete removes nothing but the account and the leftovers of
 * earlier saves.
 */
#include "stored_account.h"

#include "cloud_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace mirtel::cloud_client {
namespace {

namespace fs = std::filesystem;
using test_support::contents_of;
using test_support::mode_of;
using test_support::write_file;

// Members are initialised in the order of their declaration, so home_ has to stay above path_,
// which is computed from it. The refresh token holds quotes, a backslash and a non-ASCII letter so
// that a round trip also tests JSON escaping.
class StoredAccountTest : public ::testing::Test {
protected:
    // Gives "loaded" on success, so that a file accepted by mistake shows up as a readable
    // mismatch with the expected error.
    std::string failure_of_load() const {
        auto const loaded = StoredAccount::load(path_);
        return loaded ? "loaded" : display_text(loaded.error());
    }
    // Lists hidden files and dangling links too, which is how the tests notice leftover
    // temporaries. The names are sorted because directory iteration has no defined order.
    std::vector<std::string> entries_of_directory() const {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(path_.parent_path()))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    test_support::TemporaryHome home_;
    fs::path path_ = home_.account_file();
    StoredAccount const account_{"ada@example.com", "refresh \"1\"\\ é"};
};

TEST_F(StoredAccountTest, NoFileMeansNoAccountAndDeletingItSucceeds) {
    // The result has two layers: the outer one says whether reading worked, the inner optional
    // whether an account exists. A missing file is a success holding nullopt.
    auto const loaded = StoredAccount::load(path_);
    ASSERT_TRUE(loaded.has_value()) << display_text(loaded.error());
    EXPECT_EQ(*loaded, std::nullopt);
    EXPECT_TRUE(StoredAccount::delete_file(path_).has_value());
}

TEST_F(StoredAccountTest, SaveWritesFourLinesWithMode0600AndLoadReadsThemBack) {
    ASSERT_TRUE(account_.save(path_).has_value());

    // The quotes and the backslash are escaped while é stays as plain UTF-8, and no newline
    // follows the closing brace.
    EXPECT_EQ(contents_of(path_), "{\n  \"email\": \"ada@example.com\",\n"
                                  "  \"refresh_token\": \"refresh \\\"1\\\"\\\\ é\"\n}");
    EXPECT_EQ(mode_of(path_), 0600u);
    // Only the owner's bits are compared, so the group and other bits of the directory do not
    // matter here.
    EXPECT_EQ(mode_of(path_.parent_path()) & 0700u, 0700u);
    EXPECT_EQ(entries_of_directory(), std::vector<std::string>{"account.json"});
    EXPECT_EQ(StoredAccount::load(path_).value(), std::optional(account_));

    ASSERT_TRUE(StoredAccount::delete_file(path_).has_value());
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(StoredAccountTest, SaveReplacesAWiderFileWithANewPrivateOne) {
    write_file(path_, R"({"email": "old@example.com", "refresh_token": "old", "extra": 1})");
    // Set explicitly so that the starting mode does not depend on the umask of whoever runs the
    // tests.
    fs::permissions(path_, fs::perms(0644));
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);

    ASSERT_TRUE(account_.save(path_).has_value());

    // A new file renamed into place: a reader never sees it half written, and
    // the token was never in a file others could read.
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    // Both files exist at the moment of a rename, so their inode numbers must differ. Writing into
    // the old file would keep its number.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(mode_of(path_), 0600u);
    // The "extra" key of the old file is gone: a save does not merge with what was there.
    EXPECT_EQ(contents_of(path_), account_.to_text());
    EXPECT_EQ(entries_of_directory(), std::vector<std::string>{"account.json"});
}

TEST_F(StoredAccountTest, LoadTakesAnyObjectWithBothTexts) {
    // Covers unknown keys, the reverse key order, and spaces, tabs and CRLF around and inside the
    // object.
    write_file(path_, " {\"extra\": [1, {}], \"refresh_token\": \"r\",\r\n\t\"email\": \"e@x\"}\n\n ");
    EXPECT_EQ(StoredAccount::load(path_).value(), std::optional(StoredAccount{"e@x", "r"}));
}

TEST_F(StoredAccountTest, LoadRefusesAnythingElseNamingTheFile) {
    std::string const at_path = path_.string() + ": ";
    struct Case {
        std::string_view name;
        std::string contents;
        std::string expected;
    };
    // The columns count characters from 1 and point at where reading stopped. A missing field is
    // reported at the closing brace, column 22 of the 22 characters in the "no email" case; a
    // repeated key at the end of its second name.
    Case const cases[] = {
        {"empty", "",
         at_path + "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
                   "literal at line 1 column 0"},
        {"no email", R"({"refresh_token": "r"})", at_path + "missing field `email` at line 1 column 22"},
        {"token a number", R"({"email": "e", "refresh_token": 5})",
         at_path + "invalid type: integer `5`, expected a string at line 1 column 33"},
        {"email twice", R"({"email": "e", "email": "f", "refresh_token": "r"})",
         at_path + "duplicate field `email` at line 1 column 22"},
        {"text after the object", R"({"email": "e", "refresh_token": "r"} {})",
         at_path + "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 38"},
        {"not UTF-8", "{\"email\": \"\xff\", \"refresh_token\": \"r\"}", at_path + "Not valid UTF-8 text"},
        {"an array", R"(["e", "r"])", at_path + "invalid type: array, expected an object at line 1 column 10"},
    };
    for (Case const& c : cases) {
        write_file(path_, c.contents);
        EXPECT_EQ(failure_of_load(), c.expected) << c.name;
    }
}

TEST_F(StoredAccountTest, ATruncatedFileIsRefusedWithoutQuotingTheToken) {
    // The text breaks off inside the token after 55 characters, the column that the error gives.
    // The error may state the position but none of the token.
    write_file(path_, R"({"email": "e@x", "refresh_token": "secret-refresh-token)");
    std::string const failure = failure_of_load();
    EXPECT_EQ(failure.find("secret"), std::string::npos) << failure;
    EXPECT_EQ(failure, path_.string() + ": syntax error while parsing value - invalid string: missing closing quote "
                                        "at line 1 column 55");
}

TEST_F(StoredAccountTest, LoadRefusesWhatIsNotASmallRegularFileWithoutWaiting) {
    fs::create_directories(path_.parent_path());
    // A FIFO with no writer: opening it to read would wait for ever.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(failure_of_load(), path_.string() + ": Not a regular file");
    fs::remove(path_);

    // The link is followed to a character device that yields zeros without end, so the type has to
    // be checked before reading to the end of the file.
    fs::create_symlink("/dev/zero", path_);
    EXPECT_EQ(failure_of_load(), path_.string() + ": Not a regular file");
    // Removes the link and not its target. Left in place, it would send the next write_file to the
    // device.
    fs::remove(path_);

    // The object takes 36 bytes, so this padding makes exactly 1,048,576 bytes, the largest size
    // accepted. The second file is 36 bytes over the limit.
    write_file(path_, R"({"email": "e", "refresh_token": "r"})" + std::string((1u << 20) - 36, ' '));
    EXPECT_EQ(StoredAccount::load(path_).value(), std::optional(StoredAccount{"e", "r"}));
    write_file(path_, R"({"email": "e", "refresh_token": "r"})" + std::string(1u << 20, ' '));
    EXPECT_EQ(failure_of_load(), path_.string() + ": File too large (more than 1 MiB)");
}

TEST_F(StoredAccountTest, DeletingThroughASymbolicLinkRemovesTheFileThatSavingWrote) {
    fs::path const real = home_.path() / "secrets" / "mirtel-account.json";
    fs::create_directories(real.parent_path());
    fs::create_directories(path_.parent_path());
    // A relative target counts from the directory of the link, not from the working directory of
    // the process: two levels up is the temporary home.
    fs::create_symlink("../../secrets/mirtel-account.json", path_);

    ASSERT_TRUE(account_.save(path_).has_value());
    EXPECT_EQ(contents_of(real), account_.to_text());
    ASSERT_TRUE(StoredAccount::delete_file(path_).has_value());

    // symlink_status does not follow links, so this shows that the file itself is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(real)));
    EXPECT_TRUE(fs::is_symlink(path_)); // dangling: the next sign-in writes through it again
    EXPECT_EQ(StoredAccount::load(path_).value(), std::nullopt);
    EXPECT_TRUE(StoredAccount::delete_file(path_).has_value());
}

TEST_F(StoredAccountTest, DeletingALinkToADirectoryRemovesNothing) {
    fs::path const directory = home_.path() / "kept";
    write_file(directory / "account.json", "mine");
    fs::create_directories(path_.parent_path());
    fs::create_symlink(directory, path_);

    // The delete follows the link, finds a directory and must fail without touching the link or
    // anything behind it.
    auto const deleted = StoredAccount::delete_file(path_);
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(display_text(deleted.error()), path_.string() + ": Is a directory");
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(contents_of(directory / "account.json"), "mine");
}

// A leftover is recognised by the name .account.json.mirtel-tmp- plus six letters or digits, and
// must be a regular file. The names kept here each miss one part: AbC12 is too short, Ab-123 has a
// hyphen, others have a different prefix, and the last two fit by name but are a link and a
// directory.
TEST_F(StoredAccountTest, SavingAndDeletingRemoveTheTemporariesOfAKilledSaveAndNothingElse) {
    fs::path const directory = path_.parent_path();
    fs::path const outside = home_.path() / "outside.json";
    write_file(outside, "outside");
    // What a save killed part-way leaves, and the user's own files and names
    // that only look alike.
    std::vector<std::string> const kept = {
        ".account.json.AbC123",
        ".account.json.backup",
        ".account.json.2024v1",
        ".account.json.mirtel-tmp-AbC12",
        ".account.json.mirtel-tmp-Ab-123",
        ".config.toml.mirtel-tmp-AbC123",
        "account.json.mirtel-tmp-AbC123",
        ".account.json.mirtel-tmp-LiNk01",
        ".account.json.mirtel-tmp-DiRe01",
    };
    // One leftover is cut off inside the token and one is empty: neither has to be valid JSON to
    // be removed.
    auto const plant = [&] {
        write_file(directory / ".account.json.mirtel-tmp-AbC123", R"({"email": "e", "refresh_token": "half-of-a-to)");
        write_file(directory / ".account.json.mirtel-tmp-9zY8xW", "");
    };
    plant();
    for (std::string const& name : kept) {
        if (name.ends_with("LiNk01"))
            fs::create_symlink(outside, directory / name);
        else if (name.ends_with("DiRe01"))
            fs::create_directories(directory / name);
        else
            write_file(directory / name, "the user's own");
    }
    std::vector<std::string> after_save = kept;
    after_save.push_back("account.json");
    std::ranges::sort(after_save);
    std::vector<std::string> after_delete = kept;
    std::ranges::sort(after_delete);

    ASSERT_TRUE(account_.save(path_).has_value());
    EXPECT_EQ(entries_of_directory(), after_save);

    // The save has already removed both leftovers, so they are planted again to test the delete by
    // itself.
    plant();
    ASSERT_TRUE(StoredAccount::delete_file(path_).has_value());
    EXPECT_EQ(entries_of_directory(), after_delete);
    EXPECT_EQ(contents_of(outside), "outside");
    for (std::string const& name : kept) {
        // Looks at the entry itself; following LiNk01 would find a regular file with other
        // contents and fail the comparison.
        if (fs::is_regular_file(fs::symlink_status(directory / name))) {
            EXPECT_EQ(contents_of(directory / name), "the user's own") << name;
        }
    }
}

TEST_F(StoredAccountTest, FileSystemFailuresNameTheFile) {
    // A directory where the file should be.
    fs::create_directories(path_ / "inside");
    EXPECT_EQ(failure_of_load(), path_.string() + ": Is a directory");
    auto const saved = account_.save(path_);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(display_text(saved.error()), path_.string() + ": Is a directory");
    auto const deleted = StoredAccount::delete_file(path_);
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(display_text(deleted.error()), path_.string() + ": Is a directory");

    // A file where its directory should be.
    fs::remove_all(home_.path() / ".config");
    // With a plain file in place of .config, the path to the account cannot be resolved, and the
    // error still names the account file.
    write_file(home_.path() / ".config", "");
    auto const under_file = account_.save(path_);
    ASSERT_FALSE(under_file.has_value());
    EXPECT_EQ(display_text(under_file.error()), path_.string() + ": Not a directory");
}

} // namespace
} // namespace mirtel::cloud_client
