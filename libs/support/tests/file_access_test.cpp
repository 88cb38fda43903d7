#include "mirtel/support/file_access.h"

#include "mirtel/support/unique_fd.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace mirtel::support {
namespace {

namespace fs = std::filesystem;
using test_fixtures::contents_of;
using test_fixtures::write_file;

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
    fs::path const in_use = directory_ / ".account.json.Wrk123";
    write_file(in_use, "being written");
    UniqueFd writer(::open(in_use.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer);
    ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);

    ASSERT_TRUE(replace_file(path_, "new", 0600));
    ASSERT_TRUE(remove_file(path_));
    EXPECT_EQ(contents_of(in_use), "being written");

    writer.reset();
    ASSERT_TRUE(replace_file(path_, "newer", 0600));
    EXPECT_FALSE(fs::exists(in_use));
    EXPECT_EQ(contents_of(path_), "newer");
}

TEST_F(FileAccessTest, ReadsAWholeTextOrSaysWhyNot) {
    struct Case {
        char const* name;
        void (*make)(fs::path const& path);
        Expected<std::string, std::error_code> read;
    };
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
    EXPECT_EQ(make_error_code(FileRefusal::not_utf8).message(), "Not valid UTF-8 text");
}

} // namespace
} // namespace mirtel::support
