/*
 * Follows the two ends of one pipe through a move, a scope exit, a release and resets, asking the
 * kernel along the way whether each descriptor is still open.
 */
#include "mirtel/support/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace mirtel::support {
namespace {

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnDestructionAndResetButNotAfterRelease) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    int const read_end = pipe_ends[0];
    int const write_end = pipe_ends[1];
    {
        UniqueFd owner(read_end);
        UniqueFd moved = std::move(owner);
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), read_end);
    }
    EXPECT_FALSE(is_open(read_end));

    UniqueFd writer(write_end);
    int const released = writer.release();
    EXPECT_EQ(released, write_end);
    writer.reset();
    EXPECT_TRUE(is_open(write_end));
    // Takes the still open descriptor back, so that the last reset has something to close and the
    // test leaves nothing open.
    writer.reset(write_end);
    writer.reset();
    EXPECT_FALSE(is_open(write_end));
}

} // namespace
} // namespace mirtel::support
