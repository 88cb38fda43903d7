/*
 * Checks that several requests for a frame merge into one wake-up and that none made during a
 * frame is lost. run_loop_once() plays the main loop: it polls the descriptor and runs a frame
 * only if it is readable. The fixture's routine counts the frames and can ask for another from
 * inside one.
 */
#include "mirtel/ui/frame_requests.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

namespace mirtel::ui {
namespace {

bool woken(FrameRequests const& requests) {
    pollfd entry{requests.wake_fd(), POLLIN, 0};
    // A zero timeout reports the present state without waiting, and polling does not consume the
    // wake-up.
    return poll(&entry, 1, 0) == 1;
}

// One turn of a main loop: a frame if one is asked for.
void run_loop_once(FrameRequests& requests) {
    if (woken(requests))
        requests.run_requested_frame();
}

class FrameRequestsTest : public testing::Test {
protected:
    FrameRequestsTest() : requests_(FrameRequests::create().value()) {
        requests_->set_frame_routine([this] {
            ++frames_;
            if (request_during_frame_) {
                // Cleared before asking, so the routine asks again only once and the count stops
                // at 2.
                request_during_frame_ = false;
                requests_->request();
            }
        });
    }

    std::unique_ptr<FrameRequests> requests_;
    int frames_ = 0;
    bool request_during_frame_ = false;
};

TEST_F(FrameRequestsTest, RequestsFromSeveralThreadsBeforeAFrameGiveOneFrame) {
    std::vector<std::jthread> requesters;
    for (int thread = 0; thread < 3; ++thread)
        requesters.emplace_back([this] { requests_->request(); });
    // Destroying a jthread joins it, so all three requests are made before the first turn.
    requesters.clear();
    for (int turn = 0; turn < 3; ++turn)
        run_loop_once(*requests_);
    EXPECT_EQ(frames_, 1);
    EXPECT_FALSE(woken(*requests_));
}

TEST_F(FrameRequestsTest, ARequestWhileAFrameRunsGivesOneMore) {
    request_during_frame_ = true;
    requests_->request();
    run_loop_once(*requests_);
    EXPECT_EQ(frames_, 1);
    EXPECT_TRUE(woken(*requests_));
    for (int turn = 0; turn < 3; ++turn)
        run_loop_once(*requests_);
    EXPECT_EQ(frames_, 2);
}

TEST_F(FrameRequestsTest, AFrameWithoutARoutineDoesNothingAndLaterRequestsStillWake) {
    requests_->set_frame_routine(nullptr);
    requests_->request();
    run_loop_once(*requests_);
    EXPECT_FALSE(woken(*requests_));
    requests_->request();
    EXPECT_TRUE(woken(*requests_));
}

TEST(MainFrameRequests, RequestFrameWakesTheProcessWideLoop) {
    FrameRequests* requests = main_frame_requests().value();
    int frames = 0;
    requests->set_frame_routine([&] { ++frames; });
    request_frame();
    request_frame();
    run_loop_once(*requests);
    // The routine refers to the local counter, which ends with this test, while the process-wide
    // object stays.
    requests->set_frame_routine(nullptr);
    EXPECT_EQ(frames, 1);
}

} // namespace
} // namespace mirtel::ui
