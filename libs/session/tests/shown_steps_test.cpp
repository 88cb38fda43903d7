/*
 * Plays pointer samples and commands into a session that shows a step or an indication, and checks
 * how it ends and what the record keeps. A click is put together over several ticks: the press
 * decides where it counts, the release completes it, and the outcome then becomes the reason for
 * the next question. That outcome also decides whether the step number advances and whether the
 * session ends. The helper's frame, sent as a command, takes clicks on the helper out of this.
 */
#include "mirtel/session/session.h"

#include "session_fakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// What the user does while a step or an indication is shown.
namespace mirtel::session {
namespace {

using fakes::down;
using fakes::paper_in;
using fakes::print_button;
using fakes::SessionDriver;
using fakes::up;
using Samples = std::vector<RequirementResult<PointerSample>>;

// With edges that count as inside, this covers 10 to 30 in both directions.
constexpr ScreenRect target{.x = 10, .y = 10, .width = 20, .height = 20};

// One tick reads one sample. Assigning replaces what is left of earlier samples, and ticking
// exactly as often as there are samples stops the session right after the last one.
void play(SessionDriver& driver, Samples const& samples) {
    driver.world->pointer_samples.assign(samples.begin(), samples.end());
    for (std::size_t i = 0; i < samples.size(); ++i)
        driver.tick();
}

// Empty as long as no outcome has been recorded, which is how the click rules tell an ignored
// click from one that counted.
std::optional<StepOutcome> last_outcome(Session const& session) {
    if (session.record.steps.empty())
        return std::nullopt;
    return session.record.steps.back().outcome;
}

// The position of the press is compared with the target and that of the release is not. Samples
// that fail are skipped without forgetting a press under way.
TEST(ShownSteps, ClickRules) {
    struct Case {
        char const* what;
        Samples samples;
        std::optional<ScreenRect> helper_frame;
        std::optional<StepOutcome> outcome;
    };
    auto const error = std::unexpected(RequirementError{"no pointer"});
    Case const cases[] = {
        {"press inside, drag, release outside counts as inside",
         {up(0, 0), down(15, 15), down(50, 50), up(50, 50)},
         std::nullopt,
         StepOutcome::ClickedInsideTarget},
        {"press outside, release inside counts as outside",
         {up(0, 0), down(50, 50), up(15, 15)},
         std::nullopt,
         StepOutcome::ClickedOutsideTarget},
        {"the right and bottom edges are inside",
         {up(0, 0), down(30, 30), up(30, 30)},
         std::nullopt,
         StepOutcome::ClickedInsideTarget},
        {"the top-left corner is inside",
         {up(0, 0), down(10, 10), up(10, 10)},
         std::nullopt,
         StepOutcome::ClickedInsideTarget},
        {"just beyond the right edge is outside",
         {up(0, 0), down(30.001, 15), up(30.001, 15)},
         std::nullopt,
         StepOutcome::ClickedOutsideTarget},
        {"a press held when the step appears is ignored", {down(15, 15), up(15, 15)}, std::nullopt, std::nullopt},
        {"after a held press the next click counts",
         {down(50, 50), up(50, 50), down(15, 15), up(15, 15)},
         std::nullopt,
         StepOutcome::ClickedInsideTarget},
        {"a click in the helper frame is ignored even inside the target",
         {up(0, 0), down(15, 15), up(15, 15)},
         ScreenRect{.x = 0, .y = 0, .width = 20, .height = 20},
         std::nullopt},
        {"a click beside the helper frame counts",
         {up(0, 0), down(25, 25), up(25, 25)},
         ScreenRect{.x = 0, .y = 0, .width = 20, .height = 20},
         StepOutcome::ClickedInsideTarget},
        {"pointer errors are ignored",
         {error, up(0, 0), error, down(15, 15), error, up(50, 50)},
         std::nullopt,
         StepOutcome::ClickedInsideTarget},
        {"a press without a release is no click", {up(0, 0), down(15, 15), down(15, 15)}, std::nullopt, std::nullopt},
    };
    for (auto const& c : cases) {
        SessionDriver driver;
        driver.reach(Guidance{Step{print_button()}});
        // Sent before the samples, because the click is judged against the frame known to the
        // session. With a frame from 0 to 20, a press at 15 is on the helper and one at 25 is
        // beside it, though both lie in the target.
        if (c.helper_frame)
            driver.send(command::HelperFrame{*c.helper_frame});
        play(driver, c.samples);
        EXPECT_EQ(last_outcome(driver.session), c.outcome) << c.what;
        // A click that counts leaves the step in the tick of its release; otherwise the same step
        // stays on screen.
        EXPECT_EQ(driver.phase(), c.outcome ? "LookingAgain" : "ClickStep 1") << c.what;
        if (c.outcome) {
            EXPECT_EQ(driver.session.record.pending_reason, QueryReason(*c.outcome)) << c.what;
        }
    }
}

// The number shown is one more than the steps completed. Clicks outside the target and recovery
// steps, made with true as first argument, complete nothing, so the first four steps all carry the
// number 1.
TEST(ShownSteps, StepNumberAdvancesOnlyForProgress) {
    SessionDriver driver;
    auto& world = *driver.world;
    // Takes the session from a finished step to the next answer. It needs the two comparisons 250
    // ms apart, and the answer is queued before the question is asked.
    auto next_answer = [&](Step step) {
        world.answers.push_back(Guidance{std::move(step)});
        driver.tick();                                              // the watch's first comparison
        driver.tick_at(world.now + std::chrono::milliseconds(250)); // settled: ask
        driver.tick();                                              // the answer
    };
    driver.reach(Guidance{Step{print_button()}});
    play(driver, {up(0, 0), down(90, 90), up(90, 90)}); // outside: no progress
    next_answer(print_button(true));
    EXPECT_EQ(driver.phase(), "ClickStep 1");
    play(driver, {up(0, 0), down(15, 15), up(15, 15)}); // a recovery step: no progress
    next_answer(paper_in(true));
    EXPECT_EQ(driver.phase(), "ManualStep 1");
    driver.send(command::Next{}); // a recovery step: no progress
    next_answer(print_button());
    EXPECT_EQ(driver.phase(), "ClickStep 1");
    // The first real progress: a step that is no recovery step, clicked inside its target.
    play(driver, {up(0, 0), down(15, 15), up(15, 15)});
    next_answer(paper_in());
    EXPECT_EQ(driver.phase(), "ManualStep 2");
    driver.send(command::Next{});
    // Five steps were finished, but just the last click step and the last manual step count as
    // progress.
    EXPECT_EQ(driver.session.record.completed_steps, 2u);
    EXPECT_EQ(driver.session.record.steps.size(), 5u);
    EXPECT_EQ(driver.session.record.pending_reason, QueryReason(StepOutcome::PressedNext));
}

// The second argument marks a step as completing the request. Finishing such a step properly ends
// the session at once, without a watch or a second question to confirm it.
TEST(ShownSteps, StepThatCompletesTheRequestEndsTheSession) {
    struct Case {
        char const* what;
        Step step;
    };
    Case const cases[] = {
        {"click step clicked inside", print_button(false, true)},
        {"manual step with Next", paper_in(false, true)},
    };
    for (auto const& c : cases) {
        SessionDriver driver;
        driver.reach(Guidance{c.step});
        int const stops = driver.world->speech_stops;
        if (std::holds_alternative<ClickStep>(c.step))
            play(driver, {up(0, 0), down(15, 15), up(15, 15)});
        else
            driver.send(command::Next{});
        EXPECT_EQ(driver.phase(), "Idle") << c.what;
        // Speech is stopped so that an instruction still being spoken does not outlast its step.
        EXPECT_EQ(driver.world->speech_stops, stops + 1) << c.what;
        EXPECT_TRUE(driver.session.record.steps.empty()) << c.what;
        // The conversation goes with the record, so a later request cannot continue it.
        EXPECT_FALSE(driver.session.record.conversation) << c.what;
        EXPECT_EQ(driver.world->queries.at(0).size(), 1u) << c.what;
    }
}

// A missed click does not fulfil the request even on a completing step, so the session looks again
// as it would for any other step.
TEST(ShownSteps, CompletingStepClickedOutsideGoesOn) {
    SessionDriver driver;
    driver.reach(Guidance{Step{print_button(false, true)}});
    play(driver, {up(0, 0), down(90, 90), up(90, 90)});
    EXPECT_EQ(driver.phase(), "LookingAgain");
    EXPECT_EQ(last_outcome(driver.session), StepOutcome::ClickedOutsideTarget);
}

// An indication asks for no action, so the target does not matter: a click at 500, 500, far
// outside it, ends the session. A click at 120, 120 lies in the helper's frame from 100 to 150 and
// is ignored.
TEST(ShownSteps, IndicationEndsOnAnyClickBesideTheHelper) {
    Indication const scanner{.text = "This is the scanner", .detail = "It is on.", .target = target};
    SessionDriver driver;
    driver.reach(Guidance{scanner});
    EXPECT_EQ(driver.world->spoken, std::vector<std::string>{"This is the scanner. It is on."});
    driver.send(command::Repeat{});
    EXPECT_EQ(driver.world->spoken.size(), 2u);
    driver.send(command::HelperFrame{ScreenRect{.x = 100, .y = 100, .width = 50, .height = 50}});
    play(driver, {up(0, 0), down(120, 120), up(120, 120)});
    EXPECT_EQ(driver.phase(), "Indication");
    // No leading up sample is needed this time, as the last sample played was a release.
    play(driver, {down(500, 500), up(500, 500)});
    EXPECT_EQ(driver.phase(), "Idle");
    // The click is an acknowledgement and not an outcome, so no further question is asked.
    EXPECT_EQ(driver.world->queries.at(0).size(), 1u);
}

// Repeat speaks the same full sentence again and leaves the phase and the step number alone.
TEST(ShownSteps, RepeatSpeaksTheManualStepAgain) {
    SessionDriver driver;
    driver.reach(Guidance{Step{paper_in()}});
    driver.send(command::Repeat{});
    EXPECT_EQ(driver.world->spoken, std::vector<std::string>(2, "Put the paper in. When you're done, press Next."));
    EXPECT_EQ(driver.phase(), "ManualStep 1");
}

} // namespace
} // namespace mirtel::session
