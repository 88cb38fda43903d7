/*
 * Checks that frame requests merge until a frame takes them, and that one made during a frame is
 * kept for the next. The tests play the main loop by polling the wake descriptor and then calling
 * take().
 */
#include "frame_requests.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

namespace mirtel::ui_host {
namespace {

// The zero timeout makes poll return at once, so this only samples the descriptor.
bool woken(FrameRequests const& requests) {
    pollfd entry{requests.wake_fd(), POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
}

// One turn of a main loop: a frame if one is asked for, during which
// `during_frame` runs.
int run_loop_once(FrameRequests& requests, std::function<void()> const& during_frame = {}) {
    if (!woken(requests) || !requests.take())
        return 0;
    // take() has already run, so a request made in here counts towards another frame.
    if (during_frame)
        during_frame();
    return 1;
}

TEST(FrameRequests, RequestsFromSeveralThreadsBeforeAFrameGiveOneFrame) {
    std::shared_ptr<FrameRequests> const requests = FrameRequests::create().value();
    std::vector<std::jthread> requesters;
    for (int thread = 0; thread < 3; ++thread)
        requesters.emplace_back([&] { requests->request(); });
    // Destroying a jthread joins it, so all three requests are in before the first turn.
    requesters.clear();
    int frames = 0;
    for (int turn = 0; turn < 3; ++turn)
        frames += run_loop_once(*requests);
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(woken(*requests));
}

TEST(FrameRequests, ARequestWhileAFrameRunsGivesOneMore) {
    std::shared_ptr<FrameRequests> const requests = FrameRequests::create().value();
    requests->request();
    int frames = run_loop_once(*requests, [&] { requests->request(); });
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(woken(*requests));
    for (int turn = 0; turn < 3; ++turn)
        frames += run_loop_once(*requests);
    EXPECT_EQ(frames, 2);
}

} // namespace
} // namespace mirtel::ui_host
