#include "mirtel/session/run_session.h"

#include <chrono>
#include <thread>
#include <utility>

namespace mirtel::session {

namespace {

constexpr auto tick_pause = std::chrono::milliseconds(15);

} // namespace

void run_session(Session session, CommandReceiver commands, PublishedState published) {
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
        std::this_thread::sleep_for(tick_pause);
    }
}

} // namespace mirtel::session
