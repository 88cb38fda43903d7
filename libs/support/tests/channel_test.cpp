#include "mirtel/support/channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirtel::support {
namespace {

TEST(Channel, DeliversInOrderThenReportsEmpty) {
    auto [sender, receiver] = make_channel<std::string>();
    EXPECT_TRUE(sender.send("one"));
    EXPECT_TRUE(sender.send("two"));
    EXPECT_EQ(receiver.try_receive(), "one");
    EXPECT_EQ(receiver.try_receive(), "two");
    EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Empty);
}

TEST(Channel, DisconnectsOnlyWhenTheLastSenderIsGone) {
    auto [sender, receiver] = make_channel<int>();
    std::optional<Sender<int>> copy(sender);
    Sender<int> assigned = *copy;
    {
        Sender<int> moved(std::move(sender));
        EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Empty);
    }
    EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Empty);
    copy.reset();
    EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Empty);
    assigned.send(7);
    { Sender<int> last = std::move(assigned); }
    // A value sent before the disconnection is still delivered first.
    EXPECT_EQ(receiver.try_receive(), 7);
    EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Disconnected);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(1));
}

TEST(Channel, CarriesEveryValueFromManyThreads) {
    auto [sender, receiver] = make_channel<int>();
    constexpr int threads = 4;
    constexpr int per_thread = 1000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([s = sender, t] {
            for (int i = 0; i < per_thread; ++i)
                s.send(t * per_thread + i);
        });
    { auto drop = std::move(sender); }
    for (auto& worker : workers)
        worker.join();

    std::vector<int> last_seen(threads, -1);
    int count = 0;
    while (auto value = receiver.try_receive()) {
        int const t = *value / per_thread;
        EXPECT_GT(*value, last_seen[t]) << "values of one sender arrive in order";
        last_seen[t] = *value;
        ++count;
    }
    EXPECT_EQ(count, threads * per_thread);
    EXPECT_EQ(receiver.try_receive().error(), ReceiveStatus::Disconnected);
}

TEST(Channel, ReceiveTakesWhatIsQueuedAndReportsTheEnd) {
    auto [sender, receiver] = make_channel<std::string>();
    sender.send("one");
    sender.send("two");
    { auto last = std::move(sender); }
    EXPECT_EQ(receiver.receive(), "one");
    EXPECT_EQ(receiver.receive(), "two");
    EXPECT_EQ(receiver.receive().error(), ReceiveStatus::Disconnected);
}

// Two threads hand a count back and forth, each waiting in receive() for
// the other: a wake-up lost between finding the queue empty and going to
// sleep would leave both asleep and the test would never end.
TEST(Channel, ReceiveWakesForEachValueSentWhileItWaits) {
    auto [to_echo, echo_inbox] = make_channel<int>();
    auto [to_test, test_inbox] = make_channel<int>();
    std::thread echo([inbox = std::move(echo_inbox), reply = std::move(to_test)]() mutable {
        while (auto value = inbox.receive())
            reply.send(*value + 1);
    });
    int count = 0;
    for (int round = 0; round < 2000; ++round) {
        to_echo.send(count);
        auto const answer = test_inbox.receive();
        ASSERT_TRUE(answer);
        count = *answer;
    }
    EXPECT_EQ(count, 2000);
    { auto last = std::move(to_echo); } // the echo thread's receive() ends
    echo.join();
    EXPECT_EQ(test_inbox.receive().error(), ReceiveStatus::Disconnected);
}

// Whether the other thread lets the last sender go before or while the
// receiver waits, the receiver learns of it.
TEST(Channel, ReceiveWakesWhenTheLastSenderGoesOnAnotherThread) {
    for (int round = 0; round < 200; ++round) {
        auto [sender, receiver] = make_channel<int>();
        std::thread dropper([last = std::move(sender)]() mutable { auto dropped = std::move(last); });
        EXPECT_EQ(receiver.receive().error(), ReceiveStatus::Disconnected);
        dropper.join();
    }
}

} // namespace
} // namespace mirtel::support
