/*
 * Checks that publish stores a state before it calls the listener, that set_listener replaces and
 * destroys the earlier one, and that current returns a copy. The listener runs within the publish
 * call, so the tests read their results straight afterwards without waiting.
 */
#include "mirtel/session/published_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mirtel::session {
namespace {

TEST(PublishedState, PublishWithoutListenerStoresTheState) {
    PublishedState published(State{phase::Idle{}, SpeechState::Off});
    published.publish(State{phase::Misheard{}, SpeechState::Silent});
    EXPECT_EQ(published.current(), (State{phase::Misheard{}, SpeechState::Silent}));
}

TEST(PublishedState, ListenerRunsAfterTheNewStateIsVisible) {
    PublishedState published(State{phase::Idle{}});
    PublishedState other_handle = published;
    std::vector<State> seen;
    // The listener reads through the copied handle, so this passes only if both handles share one
    // state. Setting it must not call it: seen ends with two entries and no Idle.
    published.set_listener([&] { seen.push_back(other_handle.current()); });

    published.publish(State{phase::Transcribing{}});
    published.publish(State{phase::Thinking{"scan"}});
    EXPECT_EQ(seen, (std::vector<State>{State{phase::Transcribing{}}, State{phase::Thinking{"scan"}}}));
}

TEST(PublishedState, ReplacedListenerIsDestroyedAndNoLongerCalled) {
    PublishedState published(State{phase::Idle{}});
    int first_calls = 0;
    int second_calls = 0;
    auto first_alive = std::make_shared<int>(0);
    std::weak_ptr<int> first_watch = first_alive;
    // The move makes the listener the only owner of the int, so first_watch expires when the
    // listener is destroyed.
    published.set_listener([&first_calls, alive = std::move(first_alive)] { ++first_calls; });
    published.publish(State{phase::Hidden{}});

    published.set_listener([&second_calls] { ++second_calls; });
    EXPECT_TRUE(first_watch.expired()) << "the first listener is destroyed by set_listener";
    published.publish(State{phase::LookingAgain{}});
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(second_calls, 1);
}

TEST(PublishedState, CurrentIsAnIndependentCopy) {
    PublishedState published(State{phase::Listening{{0.1f}}});
    State const copy = published.current();
    published.publish(State{phase::Listening{{0.2f, 0.3f}}});
    EXPECT_EQ(copy, State{phase::Listening{{0.1f}}});
}

} // namespace
} // namespace mirtel::session
