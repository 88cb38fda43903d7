/*
 * Checks how State values compare and which points a ScreenRect contains, each through a table of
 * cases. The floating-point corner cases are part of the contract: NaN equals nothing and lies
 * inside nothing, while the two zeros are equal.
 */
#include "mirtel/session/state.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirtel::session {
namespace {

// NaN is unequal even to itself, so a State that holds one differs from an identical copy.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Only the target's x varies, so two steps built here can differ in nothing but that nested
// coordinate.
ClickStep click_step(double x) {
    return ClickStep{"Click here", "It opens.", std::nullopt, ScreenRect{x, 2, 3, 4}, false, false};
}

TEST(State, EqualityIsMemberByMember) {
    struct Case {
        char const* name;
        State a;
        State b;
        bool equal;
    };
    // Where the speech state is left out, both sides get the same default and only the phase
    // decides. A trailing 0.0 level still makes a list longer, and an absent message is not an
    // empty one.
    Case const cases[] = {
        {"same idle", {phase::Idle{}, SpeechState::Off}, {phase::Idle{}, SpeechState::Off}, true},
        {"speech differs", {phase::Idle{}, SpeechState::Silent}, {phase::Idle{}, SpeechState::Speaking}, false},
        {"phase differs", {phase::Hidden{}}, {phase::LookingAgain{}}, false},
        {"equal levels", {phase::Listening{{0.5f, 0.25f}}}, {phase::Listening{{0.5f, 0.25f}}}, true},
        {"levels differ in length", {phase::Listening{{0.5f}}}, {phase::Listening{{0.5f, 0.0f}}}, false},
        {"NaN at the same place", {phase::Listening{{nan}}}, {phase::Listening{{nan}}}, false},
        {"zero and negative zero", {phase::Listening{{0.0f}}}, {phase::Listening{{-0.0f}}}, true},
        {"done without and with empty message", {phase::Done{std::nullopt}}, {phase::Done{""}}, false},
        {"done with equal messages", {phase::Done{"ok"}}, {phase::Done{"ok"}}, true},
        {"thinking texts", {phase::Thinking{"scan"}}, {phase::Thinking{"scan "}}, false},
        {"same click step", {phase::ClickStep{click_step(1), 1}}, {phase::ClickStep{click_step(1), 1}}, true},
        {"step number differs", {phase::ClickStep{click_step(1), 1}}, {phase::ClickStep{click_step(1), 2}}, false},
        {"target differs", {phase::ClickStep{click_step(1), 1}}, {phase::ClickStep{click_step(-0.0), 1}}, false},
        {"target zero signs", {phase::ClickStep{click_step(0.0), 1}}, {phase::ClickStep{click_step(-0.0), 1}}, true},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Equality must also hold with the sides swapped.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(ScreenRect, ContainsIsInclusiveOnEveryEdge) {
    // The last two numbers are width and height: the right edge is 10 + 30 = 40 and the bottom
    // edge 20 + 40 = 60.
    ScreenRect const rect{10, 20, 30, 40};
    struct Case {
        double x, y;
        bool inside;
    };
    Case const cases[] = {
        {10, 20, true},
        {40, 20, true},
        {10, 60, true},
        {40, 60, true}, // corners
        {40, 35, true},
        {25, 60, true},
        {25, 35, true}, // right, bottom, middle
        {9.999, 35, false},
        {40.001, 35, false},
        {25, 19.999, false},
        {25, 60.001, false},
        {std::numeric_limits<double>::quiet_NaN(), 35, false},
        {25, std::numeric_limits<double>::quiet_NaN(), false},
    };
    // The NaN rows need a check that passes only when its comparisons are true; one that rejects
    // points by "less than" or "greater than" would let NaN in.
    for (auto const& c : cases)
        EXPECT_EQ(rect.contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

} // namespace
} // namespace mirtel::session
