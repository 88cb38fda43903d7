#include "mirtel/session/run_session.h"

#include "session_loop.h"

#include <thread>
#include <utility>
#include <variant>

namespace mirtel::session {

namespace {

// Sleeps for real: the pause in sleep_for, the wait for a command in the
// channel's blocking receive.
class SleepingWaits final : public LoopWaits {
public:
    void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }

    support::Expected<Command, support::ReceiveStatus> next_command(CommandReceiver& commands) override {
        return commands.receive();
    }
};

// No request under way and no speech whose end the published state would
// show: nothing can change until a command comes, so ticking would only
// wake the thread 66 times a second for nothing.
bool is_at_rest(State const& state) {
    return std::holds_alternative<phase::Idle>(state.phase) && state.speech != SpeechState::Speaking;
}

} // namespace

void run_session_loop(Session& session, CommandReceiver& commands, PublishedState& published, LoopWaits& waits) {
    State last_published = session.state();
    published.publish(last_published);
    for (;;) {
        auto command = commands.try_receive();
        if (command) {
            // No tick, publish or pause between commands: a burst is handled
            // in one go.
            session.handle(*command);
            continue;
        }
        if (command.error() == support::ReceiveStatus::Disconnected)
            return;
        session.advance();
        State state = session.state();
        // Only changes are published, so an idle helper does not make the
        // overlay redraw.
        if (state != last_published) {
            published.publish(state);
            last_published = std::move(state);
        }
        if (!is_at_rest(last_published)) {
            waits.pause(tick_pause);
            continue;
        }
        // The command that ends the rest is handled at once, and then the
        // loop goes on as after a pause: any commands sent with it, then a
        // tick.
        command = waits.next_command(commands);
        if (command)
            session.handle(*command);
        else if (command.error() == support::ReceiveStatus::Disconnected)
            return;
    }
}

void run_session(Session session, CommandReceiver commands, PublishedState published) {
    SleepingWaits waits;
    run_session_loop(session, commands, published, waits);
}

} // namespace mirtel::session
