#include "mirtel/support/file_access.h"

#include "mirtel/support/unique_fd.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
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

} // namespace
} // namespace mirtel::support
