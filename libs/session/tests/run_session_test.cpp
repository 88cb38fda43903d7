#include "mirtel/session/run_session.h"

#include "session_fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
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
    loop.world->transcriptions.push_back(fakes::NotYet{});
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

} // namespace
} // namespace mirtel::session
