/*
 * Pins down what polling a Pending gives: Empty while the worker runs, then the value once, then
 * Lost. Tests that need a blocked worker hold it on a promise, so their result does not depend on
 * timing, and wait_for polls where the worker's end has to be awaited.
 */
#include "mirtel/session/pending.h"

#include "pending_polling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace mirtel::session {
namespace {

using namespace std::chrono_literals;

TEST(Pending, ReadyGivesTheValueOnceThenLost) {
    auto pending = Pending<std::string>::ready("answer");
    EXPECT_EQ(pending.try_receive(), "answer");
    EXPECT_EQ(pending.try_receive().error(), PendingStatus::Lost);
    EXPECT_EQ(pending.try_receive().error(), PendingStatus::Lost);
}

TEST(Pending, SpawnIsEmptyUntilTheWorkReturns) {
    std::promise<void> release;
    auto pending = Pending<int>::spawn([gate = release.get_future()]() mutable {
        gate.wait();
        return 42;
    });
    // The worker cannot pass the gate before set_value below, so both polls must find Empty on
    // every run.
    EXPECT_EQ(pending.try_receive().error(), PendingStatus::Empty);
    EXPECT_EQ(pending.try_receive().error(), PendingStatus::Empty);
    release.set_value();
    EXPECT_EQ(test_support::wait_for(pending), 42);
    EXPECT_EQ(pending.try_receive().error(), PendingStatus::Lost);
}

TEST(Pending, WorkerThatEndsWithoutAValueIsLost) {
    auto pending = Pending<int>::spawn([]() -> int { throw std::runtime_error("no answer"); });
    EXPECT_EQ(test_support::wait_for(pending).error(), PendingStatus::Lost);
}

TEST(Pending, LetsGoOfTheWorkBeforeDeliveringItsValue) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> const watch = held;
    // Moving held leaves the lambda as sole owner of the int, so watch expires exactly when the
    // lambda is destroyed.
    auto pending = Pending<int>::spawn([held = std::move(held)] { return *held; });
    EXPECT_EQ(test_support::wait_for(pending), 7);
    EXPECT_TRUE(watch.expired());
}

TEST(Pending, DestroyingItDoesNotWaitForTheWorker) {
    std::promise<void> release;
    std::atomic<bool> finished = false;
    {
        auto pending = Pending<int>::spawn([gate = release.get_future().share(), &finished] {
            gate.wait();
            finished = true;
            return 1;
        });
    }
    // Reaching this line with the worker still blocked shows the destructor
    // did not join it.
    EXPECT_FALSE(finished);
    release.set_value();
    // The worker writes finished through a reference, so the test must not return before that
    // write.
    while (!finished)
        std::this_thread::yield();
}

} // namespace
} // namespace mirtel::session
