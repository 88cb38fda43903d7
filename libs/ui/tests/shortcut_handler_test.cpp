/*
 * Checks how a shortcut's press or release becomes a session command. The first test covers the
 * pure mapping from mode, event and phase; the second covers the handler, which looks up the phase
 * in the published state when an event arrives and sends the mapped command into a channel.
 */
#include "mirtel/ui/shortcut_handler.h"

#include <gtest/gtest.h>

namespace mirtel::ui {
namespace {

using configuration::ShortcutMode;
using session::Command;
namespace command = session::command;
namespace phase = session::phase;

TEST(ShortcutCommand, FollowsTheModeTheEventAndThePhase) {
    struct Case {
        char const* name;
        ShortcutMode mode;
        ShortcutEvent event;
        session::Phase phase;
        std::optional<Command> command;
    };
    // Push-to-talk ignores the phase: a press starts and a release stops, even when the phase
    // seems not to fit. In press mode only presses count, and Listening is the phase, of those
    // listed here, that turns a press into a stop.
    std::vector<Case> const cases{
        {"push-to-talk press starts", ShortcutMode::PushToTalk, ShortcutEvent::Pressed, phase::Idle{},
         command::Start{}},
        {"push-to-talk press starts whatever the phase", ShortcutMode::PushToTalk, ShortcutEvent::Pressed,
         phase::Listening{}, command::Start{}},
        {"push-to-talk release stops listening", ShortcutMode::PushToTalk, ShortcutEvent::Released, phase::Listening{},
         command::StopListening{}},
        {"push-to-talk release stops listening whatever the phase", ShortcutMode::PushToTalk, ShortcutEvent::Released,
         phase::Idle{}, command::StopListening{}},
        {"press mode press starts", ShortcutMode::Press, ShortcutEvent::Pressed, phase::Idle{}, command::Start{}},
        {"press mode press while thinking starts", ShortcutMode::Press, ShortcutEvent::Pressed, phase::Thinking{},
         command::Start{}},
        {"press mode press while listening stops", ShortcutMode::Press, ShortcutEvent::Pressed, phase::Listening{},
         command::StopListening{}},
        {"press mode release does nothing", ShortcutMode::Press, ShortcutEvent::Released, phase::Listening{},
         std::nullopt},
        {"press mode release while idle does nothing", ShortcutMode::Press, ShortcutEvent::Released, phase::Idle{},
         std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(shortcut_command(c.mode, c.event, c.phase), c.command) << c.name;
}

TEST(ShortcutHandler, ReadsThePublishedPhaseAndSends) {
    session::PublishedState published(session::State{.phase = phase::Listening{}});
    auto [sender, receiver] = session::make_command_channel();
    ShortcutHandler const handler(ShortcutMode::Press, published, sender);
    // The published phase is Listening, so this press stops; the release that follows must send
    // nothing in press mode.
    handler.handle(ShortcutEvent::Pressed);
    handler.handle(ShortcutEvent::Released);
    // The handler was built before this publish, so the next press gives Start only if the phase
    // is read anew for each event.
    published.publish(session::State{.phase = phase::Idle{}});
    handler.handle(ShortcutEvent::Pressed);
    EXPECT_EQ(receiver.try_receive(), Command(command::StopListening{}));
    EXPECT_EQ(receiver.try_receive(), Command(command::Start{}));
    // Three events went in and two commands came out: an empty channel here proves that the
    // release sent nothing.
    EXPECT_FALSE(receiver.try_receive());
}

} // namespace
} // namespace mirtel::ui
