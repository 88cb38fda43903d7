#include "mirtel/session/run_session.h"

#include "session_fakes.h"
#include "session_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirtel::session {
namespace {

using fakes::FakeWorld;

// A recording whose every tick reports the same level and which, after a
// given number of ticks, drops the last sending end of the command channel,
// so the loop ends by itself.
class ClosingRecording final : public Recording {
public:
    ClosingRecording(int ticks, std::optional<CommandSender>& last_sender) : ticks_(ticks), sender_(last_sender) {}
    float level() override {
        if (--ticks_ == 0)
            sender_.reset();
        return 0.5f;
    }
    RecordedAudio finish() override { return {}; }

private:
    int ticks_;
    std::optional<CommandSender>& sender_;
};

struct LoopRun {
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::vector<State> published;

    // Runs the loop on this thread until the command channel disconnects.
    void run(Session session, CommandReceiver commands) {
        PublishedState state(session.state());
        state.set_listener([this, &state] { published.push_back(state.current()); });
        run_session(std::move(session), std::move(commands), state);
    }

    Session session() { return Session(fakes::fake_requirements(world), "", configuration::Language::English); }
};

TEST(RunSession, ClosedChannelPublishesTheFirstStateOnceAndEnds) {
    LoopRun loop;
    auto [sender, receiver] = make_command_channel();
    { auto dropped = std::move(sender); }
    loop.run(loop.session(), std::move(receiver));
    EXPECT_EQ(loop.published, (std::vector<State>{State{phase::Idle{}, SpeechState::Silent}}));
}

TEST(RunSession, CommandsWaitingTogetherAreAllHandledBeforeATick) {
    LoopRun loop;
    // Made in place: a variant moved in, GCC 12 takes its other alternatives
    // for maybe uninitialised in an optimised build.
    loop.world->transcriptions.emplace_back(fakes::NotYet{});
    auto [sender, receiver] = make_command_channel();
    sender.send(command::Start{});
    sender.send(command::StopListening{});
    { auto dropped = std::move(sender); }
    loop.run(loop.session(), std::move(receiver));
    EXPECT_EQ(loop.world->recordings_finished, 1);
    EXPECT_EQ(loop.world->level_calls, 0);
    EXPECT_EQ(loop.world->transcriptions_asked, 1);
    EXPECT_EQ(loop.published.size(), 1u);
}

TEST(RunSession, PublishesOnlyChangedStates) {
    LoopRun loop;
    auto [sender, receiver] = make_command_channel();
    std::optional<CommandSender> last_sender = std::move(sender);
    Session session = loop.session();
    // Listening with a steady level: the level list changes on each of the
    // first 20 ticks, then stays the same for the last 10.
    session.activity = activity::Listening{
        .recording = std::make_unique<ClosingRecording>(30, last_sender), .levels = {}, .started = {}};
    loop.run(std::move(session), std::move(receiver));

    ASSERT_EQ(loop.published.size(), 21u);
    for (std::size_t i = 0; i < loop.published.size(); ++i)
        EXPECT_EQ(loop.published[i].phase, Phase(phase::Listening{std::vector<float>(i, 0.5f)})) << i;
}

// Waits that take no time: each pause moves the fake clock on by its length
// and may send commands; each rest takes the next scripted command, and ends
// the loop when none is left. Both are logged in order. A loop that keeps
// pausing is ended after a thousand pauses, so that a failure shows.
struct ScriptedWaits final : LoopWaits {
    static constexpr int most_pauses = 1000;

    std::shared_ptr<FakeWorld> world;
    std::optional<CommandSender> sender;
    std::vector<Command> after_rests;
    // Called with the number of pauses so far, after each pause.
    std::function<void(int pauses, CommandSender const& sender)> after_pause = [](int, CommandSender const&) {};
    std::vector<std::string> log;
    int pauses = 0;
    std::size_t rests = 0;

    ScriptedWaits(std::shared_ptr<FakeWorld> fake_world, CommandSender command_sender)
        : world(std::move(fake_world)), sender(std::move(command_sender)) {}

    void pause(std::chrono::milliseconds length) override {
        log.push_back("pause " + std::to_string(length.count()) + " ms");
        world->now += length;
        if (++pauses < most_pauses)
            after_pause(pauses, *sender);
        else
            sender.reset();
    }

    support::Expected<Command, support::ReceiveStatus> next_command(CommandReceiver&) override {
        log.emplace_back("rest");
        if (rests == after_rests.size())
            return std::unexpected(support::ReceiveStatus::Disconnected);
        return after_rests[rests++];
    }
};

struct ScriptedLoop {
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::vector<State> published;

    void run(ScriptedWaits& waits, CommandReceiver& commands) {
        Session session(fakes::fake_requirements(world), "", configuration::Language::English);
        PublishedState state(session.state());
        state.set_listener([this, &state] { published.push_back(state.current()); });
        run_session_loop(session, commands, state, waits);
    }
};

State listening(std::size_t levels) {
    return State{phase::Listening{std::vector<float>(levels, 0.0f)}, SpeechState::Silent};
}

State const idle{phase::Idle{}, SpeechState::Silent};

// Idle, the loop ticks once and then rests until a command comes; a request
// ticks every 15 ms as before, and once it has ended the loop rests again.
TEST(RunSession, AnIdleSessionRestsUntilACommandInsteadOfTicking) {
    ScriptedLoop loop;
    auto [sender, receiver] = make_command_channel();
    ScriptedWaits waits(loop.world, std::move(sender));
    waits.after_rests = {command::Start{}};
    waits.after_pause = [](int pauses, CommandSender const& commands) {
        if (pauses == 3)
            commands.send(command::Cancel{});
    };
    loop.run(waits, receiver);

    EXPECT_EQ(waits.log, (std::vector<std::string>{"rest", "pause 15 ms", "pause 15 ms", "pause 15 ms", "rest"}));
    EXPECT_EQ(loop.world->level_calls, 3) << "one tick after the Start, one after each of the first two pauses";
    EXPECT_EQ(loop.world->recordings_destroyed, 1);
    EXPECT_EQ(loop.published, (std::vector<State>{idle, listening(1), listening(2), listening(3), idle}));
}

// The end of speech changes the published state without a command, so an
// idle session that still speaks ticks until it is silent.
TEST(RunSession, AnIdleSessionStillSpeakingTicksUntilItIsSilent) {
    ScriptedLoop loop;
    loop.world->speaking = true;
    auto [sender, receiver] = make_command_channel();
    ScriptedWaits waits(loop.world, std::move(sender));
    waits.after_pause = [world = loop.world](int pauses, CommandSender const&) {
        if (pauses == 2)
            world->speaking = false;
    };
    loop.run(waits, receiver);

    EXPECT_EQ(waits.log, (std::vector<std::string>{"pause 15 ms", "pause 15 ms", "rest"}));
    EXPECT_EQ(loop.published, (std::vector<State>{State{phase::Idle{}, SpeechState::Speaking}, idle}));
}

// The real loop on a thread of its own: once it rests, a command sent from
// this thread wakes it, and it is handled before any pause.
TEST(RunSession, ACommandSentToARestingSessionIsTakenAtOnce) {
    struct CountingWaits final : LoopWaits {
        std::atomic<int> pauses{0};
        std::promise<void> resting;
        bool rested = false;

        void pause(std::chrono::milliseconds length) override {
            ++pauses;
            std::this_thread::sleep_for(length);
        }
        support::Expected<Command, support::ReceiveStatus> next_command(CommandReceiver& commands) override {
            if (!std::exchange(rested, true))
                resting.set_value();
            return commands.receive();
        }
    };
    auto world = std::make_shared<FakeWorld>();
    auto [sender, receiver] = make_command_channel();
    CountingWaits waits;
    std::promise<int> pauses_when_listening;
    std::thread session_thread([&, commands = std::move(receiver)]() mutable {
        Session session(fakes::fake_requirements(world), "", configuration::Language::English);
        PublishedState state(session.state());
        bool told = false;
        state.set_listener([&] {
            if (!told && std::holds_alternative<phase::Listening>(state.current().phase)) {
                told = true;
                pauses_when_listening.set_value(waits.pauses.load());
            }
        });
        run_session_loop(session, commands, state, waits);
    });

    std::future<void> resting = waits.resting.get_future();
    std::future<int> listening = pauses_when_listening.get_future();
    bool const rested = resting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (rested)
        sender.send(command::Start{});
    bool const woke = rested && listening.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    { auto last = std::move(sender); } // the loop ends
    session_thread.join();
    ASSERT_TRUE(rested) << "an idle session rests";
    ASSERT_TRUE(woke) << "the Start woke it";
    EXPECT_EQ(listening.get(), 0) << "no pause between the rest and the Start's first tick";
}

} // namespace
} // namespace mirtel::session
