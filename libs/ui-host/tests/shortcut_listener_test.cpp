#include "shortcut_listener.h"

#include <gtest/gtest.h>

#include "mirtel/x11/connection_loss.h"
#include "private_x_server.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace mirtel::ui_host {
namespace {

using session::Command;
namespace command = session::command;
namespace phase = session::phase;

// The display does not go away in these tests.
class DisplayStays final : public x11::ConnectionLoss {
public:
    [[noreturn]] void connection_lost() override { std::abort(); }
};

class ShortcutOnX : public testing::Test {
protected:
    void SetUp() override {
        auto started = x11::test_fixtures::PrivateXServer::start({.width = 640, .height = 480, .compositing = false});
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
    }

    // The commands that arrive until `count` are there (or 30 s went by).
    static std::vector<Command> receive(session::CommandReceiver& receiver, std::size_t count) {
        std::vector<Command> received;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (auto command = receiver.try_receive())
                received.push_back(*command);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return received;
    }

    std::unique_ptr<x11::test_fixtures::PrivateXServer> server_;
    DisplayStays display_stays_;
};

TEST_F(ShortcutOnX, HoldingTheKeyGivesOneStartAndOneStopAlsoWithNumLock) {
    session::PublishedState published(session::State{.phase = phase::Idle{}});
    auto [sender, receiver] = session::make_command_channel();
    auto registration = start_shortcut_listener(
        configuration::default_shortcut, configuration::ShortcutMode::PushToTalk, published, sender, display_stays_);
    ASSERT_TRUE(registration) << registration.error();

    for (bool const num_lock : {false, true}) {
        if (num_lock) {
            ASSERT_EQ(server_->run("xdotool key Num_Lock"), 0);
        }
        // Auto-repeat is on in a new server: a second's hold repeats the press
        // many times. The second is the hold under test, not a wait.
        ASSERT_EQ(server_->run("xset r on && xdotool keydown F12 && sleep 1 && xdotool keyup F12"), 0);
        std::vector<Command> const expected{command::Start{}, command::StopListening{}};
        EXPECT_EQ(receive(receiver, 2), expected) << (num_lock ? "with Num Lock" : "without Num Lock");
        // Nothing more came of the hold: the commands of a later press are
        // the next ones, its Start first.
        ASSERT_EQ(server_->run("xdotool key F12"), 0);
        EXPECT_EQ(receive(receiver, 2), expected) << "nothing more arrives";
    }
}

TEST_F(ShortcutOnX, AKeyAnotherProgramHoldsIsRefused) {
    auto other = x11::open_display();
    ASSERT_TRUE(other) << other.error();
    ::Display* display = other->get();
    XGrabKey(display, XKeysymToKeycode(display, XK_F12), 0, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);

    auto [sender, receiver] = session::make_command_channel();
    auto registration =
        start_shortcut_listener(configuration::default_shortcut, configuration::ShortcutMode::PushToTalk,
                                session::PublishedState(session::State{}), sender, display_stays_);
    ASSERT_FALSE(registration);
    EXPECT_EQ(registration.error(), "the shortcut F12: another program holds this key combination");
}

} // namespace
} // namespace mirtel::ui_host
