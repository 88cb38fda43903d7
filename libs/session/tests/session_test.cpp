/*
 * Drives whole sessions through commands and ticks, and checks the phases they pass, the sentences
 * they speak and the questions they put to the guidance model. Tests queue screenshots,
 * transcriptions, answers and pointer samples in the driver's fake world, then send commands and
 * tick so that the session takes the queued results. Order matters: the answer to a question
 * arrives in a tick after the one that asked, so it must be queued by then. Tests that begin with
 * reach start from a given first answer, and their counts of captures, recordings and speech stops
 * include that start.
 */
#include "mirtel/session/session.h"
#include "mirtel/session/spoken_text.h"

#include "session_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace mirtel::session {
namespace {

using namespace std::chrono_literals;
using configuration::Language;
using fakes::GuidanceAnswer;
using fakes::paper_in;
using fakes::SessionDriver;
using fakes::Transcription;
using Strings = std::vector<std::string>;

// Looked up in the text tables, so rewording an entry there needs no change here. Sentences such
// as "Done!" are written out in the tests and have to be changed by hand.
std::string const misheard{spoken_text::misheard_text[Language::English]};
std::string const problem{spoken_text::problem_text[Language::English]};
std::string const cannot_help{spoken_text::cannot_help_text[Language::English]};

// Adds a detail so that the spoken sentence must join two parts. The inner call needs its fakes::
// qualifier, because an unqualified print_button would call this function again without end.
ClickStep print_button() {
    ClickStep step = fakes::print_button();
    step.detail = "The dialog opens.";
    return step;
}

// Takes a Step through Guidance to GuidanceAnswer, so tests can list steps beside Done or Wait
// answers.
GuidanceAnswer step(Step shown) {
    return Guidance{std::move(shown)};
}

// Keeps the order of the questions, which lets a test compare a conversation's whole course
// without its screenshots.
std::vector<QueryReason> reasons_of(std::vector<GuidanceQuery> const& queries) {
    std::vector<QueryReason> reasons;
    for (auto const& query : queries)
        reasons.push_back(query.reason);
    return reasons;
}

TEST(Session, OneRequestFromStartToDone) {
    // This text comes back unchanged as the second field of the first question's reason.
    SessionDriver driver("printer: the one in the hall");
    auto& world = *driver.world;
    Screenshot const start_screen = fakes::grey_screenshot(10);
    // The two greys differ so that the first question can be shown to carry the capture taken at
    // Start and not a later one.
    world.screenshots = {start_screen, fakes::grey_screenshot(200)};
    world.levels = {0.5f, 0.25f};
    world.transcriptions.push_back(Transcription(Request{"print the letter"}));
    world.answers = {step(print_button()), step(paper_in()),
                     Guidance{guidance::Done{.message = "The letter is printed.", .announce = true}}};
    // The leading up sample is needed: a button already held when the step appears does not count
    // as a click. One sample is read per tick, so the click takes three ticks.
    world.pointer_samples = {fakes::up(0, 0), fakes::down(15, 15), fakes::up(15, 15)};

    driver.send(command::Start{});
    EXPECT_EQ(world.captures, 1);
    driver.tick_at(15ms);
    driver.tick_at(30ms);
    EXPECT_EQ(driver.session.state().phase, Phase(phase::Listening{{0.5f, 0.25f}}));
    driver.send(command::StopListening{});
    driver.tick_at(45ms); // the request arrives; the first question shows the start screen
    EXPECT_EQ(driver.session.state().phase, Phase(phase::Thinking{"print the letter"}));
    driver.tick_at(60ms);  // the click step
    driver.tick_at(75ms);  // button up
    driver.tick_at(90ms);  // pressed inside the target
    driver.tick_at(105ms); // released: the watch begins
    driver.tick_at(120ms); // first comparison
    // The second comparison comes 250 ms after the first one at 120 ms. The watch after Next has
    // the same spacing, from 400 ms to 650 ms.
    driver.tick_at(370ms); // settled: the next question
    driver.tick_at(385ms); // the manual step
    driver.send(command::Next{});
    driver.tick_at(400ms);
    driver.tick_at(650ms);
    driver.tick_at(665ms); // done, announced
    // Done appeared at 665 ms and stays for two seconds, so it is still shown at 2664 ms and ends
    // at 2665 ms.
    driver.tick_at(2664ms);
    EXPECT_EQ(driver.phase(), "Done");
    driver.tick_at(2665ms);

    EXPECT_EQ(driver.phases, (Strings{"Idle", "Listening", "Transcribing", "Thinking", "ClickStep 1", "LookingAgain",
                                      "ManualStep 2", "LookingAgain", "Done", "Idle"}));
    EXPECT_EQ(world.spoken,
              (Strings{"Click Print. The dialog opens.", "Put the paper in. When you're done, press Next.",
                       "Done! The letter is printed."}));
    // queries holds one list per conversation; the three questions of this request share a single
    // one.
    ASSERT_EQ(world.queries.size(), 1u);
    auto const& queries = world.queries[0];
    // After the request itself, each question gives the outcome of the step before it as its
    // reason.
    EXPECT_EQ(reasons_of(queries),
              (std::vector<QueryReason>{query_reason::Request{"print the letter", "printer: the one in the hall"},
                                        StepOutcome::ClickedInsideTarget, StepOutcome::PressedNext}));
    EXPECT_EQ(queries[0].screenshot.pixels, start_screen.pixels);
    EXPECT_EQ(world.recordings_finished, 1);
    EXPECT_EQ(world.speech_stops, 1); // only when listening began
    // Returning to Idle empties the record, so the two steps shown above are gone.
    EXPECT_EQ(driver.session.record.steps.size(), 0u);
}

// Every case gets exactly one tick after the recording ends, and the outcome of the transcription
// alone decides the phase, the speech and the error output.
TEST(Session, TranscriptionOutcomes) {
    struct Case {
        char const* what;
        fakes::FakeAnswer<Transcription> transcription;
        char const* phase;
        Strings spoken;
        // The cause of a problem goes to standard error with the program's prefix, while the user
        // hears just the general problem sentence.
        char const* standard_error;
    };
    Case const cases[] = {
        {"a request", Transcription(Request{"scan it"}), "Thinking", {}, ""},
        {"blank text", Transcription(std::nullopt), "Misheard", {misheard}, ""},
        {"an error",
         Transcription(std::unexpected(RequirementError{"the service is down"})),
         "Problem",
         {problem},
         "mirtel: the service is down\n"},
        {"a lost worker",
         fakes::Lost{},
         "Problem",
         {problem},
         "mirtel: the speech recognizer stopped without an answer\n"},
        {"nothing yet", fakes::NotYet{}, "Transcribing", {}, ""},
    };
    for (auto const& c : cases) {
        SessionDriver driver;
        driver.world->screenshots = {fakes::grey_screenshot(10)};
        driver.world->transcriptions.push_back(c.transcription);
        driver.send(command::Start{});
        driver.send(command::StopListening{});
        ::testing::internal::CaptureStderr();
        // The capture encloses this tick alone, so the text belongs to the transcription outcome
        // and not to the commands before it.
        driver.tick();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.standard_error) << c.what;
        EXPECT_EQ(driver.phase(), c.phase) << c.what;
        EXPECT_EQ(driver.world->spoken, c.spoken) << c.what;
    }
}

// The session decides this inside StopListening, which is why no tick follows the command.
TEST(Session, RecordingWithoutSamplesIsMisheardWithoutAskingTheRecognizer) {
    SessionDriver driver;
    driver.world->recorded_samples.clear();
    driver.send(command::Start{});
    driver.send(command::StopListening{});
    EXPECT_EQ(driver.phase(), "Misheard");
    EXPECT_EQ(driver.world->transcriptions_asked, 0);
    EXPECT_EQ(driver.world->spoken, Strings{misheard});
}

// Three recordings serve one request: the first is misheard, the second fails and the third
// succeeds. The question must still show the screen as it was before the first recording.
TEST(Session, ListeningAgainKeepsTheStartScreenshot) {
    SessionDriver driver;
    auto& world = *driver.world;
    Screenshot const start_screen = fakes::grey_screenshot(10);
    world.screenshots = {start_screen, fakes::grey_screenshot(20)};
    world.transcriptions = {Transcription(std::nullopt), Transcription(std::unexpected(RequirementError{"offline"})),
                            Transcription(Request{"scan it"})};
    world.answers = {Guidance{guidance::Wait{}}};
    driver.send(command::Start{});
    driver.send(command::StopListening{});
    driver.tick();
    ASSERT_EQ(driver.phase(), "Misheard");
    // Start is accepted in Misheard, unlike in CannotHelp, where it is ignored.
    driver.send(command::Start{}); // listens again within the same request
    driver.send(command::StopListening{});
    ::testing::internal::CaptureStderr();
    driver.tick();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(driver.phase(), "Problem");
    driver.send(command::Retry{});
    ASSERT_EQ(driver.phase(), "Listening");
    driver.send(command::StopListening{});
    driver.tick();

    EXPECT_EQ(driver.phase(), "Thinking");
    EXPECT_EQ(world.recordings_started, 3);
    // Neither the second Start nor Retry captures again. If one did, the question would carry the
    // screenshot with grey 20.
    EXPECT_EQ(world.captures, 1);
    ASSERT_EQ(world.queries.size(), 1u);
    EXPECT_EQ(world.queries[0][0].screenshot.pixels, start_screen.pixels);
}

// With no screenshot queued, the capture at Start fails, but listening goes on without a word to
// the user or to standard error. The first question then has no start screen and must take its
// own, after hiding the helper because captures would show it.
TEST(Session, StartCaptureFailureIsSilentAndTheFirstLookCapturesHidden) {
    SessionDriver driver;
    auto& world = *driver.world;
    world.shows_helper = true;
    world.transcriptions.push_back(Transcription(Request{"scan it"}));
    ::testing::internal::CaptureStderr();
    driver.send(command::Start{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(driver.phase(), "Listening");

    world.screenshots = {fakes::grey_screenshot(10)};
    driver.send(command::StopListening{});
    // The request arrives at 1 s, which starts the 300 ms of hiding; the capture is due at 1.3 s.
    driver.tick_at(1s);
    EXPECT_EQ(driver.phase(), "Hidden");
    driver.tick_at(1s + 299ms);
    // This one is the failed attempt at Start, as attempts count whether or not they succeed.
    EXPECT_EQ(world.captures, 1);
    driver.tick_at(1s + 300ms);
    EXPECT_EQ(world.captures, 2);
    EXPECT_EQ(driver.phase(), "Thinking");
}

TEST(Session, MicrophoneFailureIsAProblemThatListensAgainOnRetry) {
    SessionDriver driver;
    driver.world->microphone_error = "no input device";
    ::testing::internal::CaptureStderr();
    driver.send(command::Start{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mirtel: no input device\n");
    EXPECT_EQ(driver.phase(), "Problem");
    EXPECT_EQ(driver.world->spoken, Strings{problem});
    // Must come before Retry, which opens the microphone again within the command itself.
    driver.world->microphone_error.reset();
    driver.send(command::Retry{});
    EXPECT_EQ(driver.phase(), "Listening");
}

// Cancel in Idle leaves speech alone. The two stops counted at the end come from Start and from
// the second Cancel.
TEST(Session, CancelEndsEverythingButIdle) {
    SessionDriver driver;
    driver.world->levels = {0.5f};
    driver.send(command::Cancel{});
    EXPECT_EQ(driver.world->speech_stops, 0);
    driver.send(command::Start{});
    driver.tick();
    driver.send(command::Cancel{});
    EXPECT_EQ(driver.phase(), "Idle");
    // A cancelled recording is dropped without being finished, so nothing is left to transcribe.
    EXPECT_EQ(driver.world->recordings_destroyed, 1);
    EXPECT_EQ(driver.world->recordings_finished, 0);
    EXPECT_EQ(driver.world->speech_stops, 2);
}

// CannotHelp stays on screen until it is closed. The single recording counted here is the one made
// by reach.
TEST(Session, StartIsIgnoredWhileASessionIsUnderWay) {
    SessionDriver driver;
    driver.reach(Guidance{guidance::CannotHelp{}});
    ASSERT_EQ(driver.phase(), "CannotHelp");
    driver.send(command::Start{});
    EXPECT_EQ(driver.phase(), "CannotHelp");
    EXPECT_EQ(driver.world->recordings_started, 1);
    driver.send(command::Close{});
    EXPECT_EQ(driver.phase(), "Idle");
}

TEST(Session, HelperFrameChangesOnlyTheFrame) {
    SessionDriver driver;
    driver.reach(step(print_button()));
    ScreenRect const frame{.x = 1, .y = 2, .width = 3, .height = 4};
    driver.send(command::HelperFrame{frame});
    EXPECT_EQ(driver.session.helper_frame, frame);
    EXPECT_EQ(driver.phase(), "ClickStep 1");
}

// The first speech stop belongs to the start of listening, the second to the end of the session.
// An announced Done that runs out adds no such stop.
TEST(Session, DoneWithoutAnnouncementEndsInTheSameTick) {
    SessionDriver driver;
    driver.reach(Guidance{guidance::Done{.message = "Printed.", .announce = false}});
    EXPECT_EQ(driver.phase(), "Idle");
    EXPECT_TRUE(driver.world->spoken.empty());
    EXPECT_EQ(driver.world->speech_stops, 2);
    EXPECT_FALSE(driver.session.record.request);
}

// With a message the same word comes first, as in "Done! The letter is printed."; without one it
// stands alone. Close also silences it, so the speech state falls from Speaking to Silent.
TEST(Session, DoneAnnouncedWithoutMessageSaysTheDoneWord) {
    SessionDriver driver;
    driver.reach(Guidance{guidance::Done{.message = std::nullopt, .announce = true}});
    EXPECT_EQ(driver.session.state(), (State{phase::Done{std::nullopt}, SpeechState::Speaking}));
    EXPECT_EQ(driver.world->spoken, Strings{"Done!"});
    driver.send(command::Close{});
    EXPECT_EQ(driver.session.state(), (State{phase::Idle{}, SpeechState::Silent}));
}

// The second constructor argument takes the voice away. The state then says Off instead of
// Speaking, and the phase is reached all the same.
TEST(Session, WithoutAVoiceSpeechIsOff) {
    SessionDriver driver("", false);
    driver.reach(Guidance{guidance::CannotHelp{}});
    EXPECT_EQ(driver.session.state(), (State{phase::CannotHelp{}, SpeechState::Off}));
}

// Lets the pause of a Wait answer run out, then takes the next answer.
void wait_out(SessionDriver& driver) {
    driver.tick_at(driver.world->now + 2s); // capture and ask
    driver.tick();                          // the answer
}

// Four waits, a step and five more waits: nine in total, but the limit applies to waits in a row.
// The first four must not end the session, and after the step it takes a full five to do so.
TEST(Session, FifthWaitInARowCannotHelpAndAStepBetweenResetsTheCount) {
    SessionDriver driver;
    auto& world = *driver.world;
    driver.reach(Guidance{guidance::Wait{}});
    for (int i = 0; i < 3; ++i)
        world.answers.push_back(Guidance{guidance::Wait{}});
    world.answers.push_back(step(print_button()));
    for (int i = 0; i < 5; ++i)
        world.answers.push_back(Guidance{guidance::Wait{}});

    // These take waits two, three and four and then the step; reach has already taken the first
    // wait.
    for (int i = 0; i < 4; ++i)
        wait_out(driver);
    ASSERT_EQ(driver.phase(), "ClickStep 1");
    // Clicking outside the target still ends the step and leads to a new question, so the count
    // starts afresh without any progress being made.
    world.pointer_samples = {fakes::up(0, 0), fakes::down(90, 90), fakes::up(90, 90)};
    for (int i = 0; i < 4; ++i)
        driver.tick();                 // three samples, then the watch's first comparison
    driver.tick_at(world.now + 250ms); // settled: ask
    driver.tick();                     // the first wait after the step
    for (int i = 0; i < 3; ++i)
        wait_out(driver);
    // Four waits in a row are still tolerated.
    EXPECT_EQ(driver.phase(), "LookingAgain");
    wait_out(driver);
    EXPECT_EQ(driver.phase(), "CannotHelp");
    EXPECT_EQ(world.spoken.back(), cannot_help);

    auto const reasons = reasons_of(world.queries.at(0));
    // One request, four waits over, one click and four more waits over make ten questions. The
    // fifth wait in the second run is answered with CannotHelp, so it leads to no eleventh.
    ASSERT_EQ(reasons.size(), 10u);
    for (std::size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(reasons[i], QueryReason(query_reason::WaitOver{})) << i;
    EXPECT_EQ(reasons[5], QueryReason(StepOutcome::ClickedOutsideTarget));
}

// reach shows step 1, and each round finishes step i and receives another. The answer taken in
// round 25 would be step 26; it is refused and the record keeps 25 steps.
TEST(Session, TheTwentySixthStepIsNotShown) {
    SessionDriver driver;
    auto& world = *driver.world;
    driver.reach(step(paper_in()));
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(driver.phase(), "ManualStep " + std::to_string(i));
        world.answers.push_back(step(paper_in()));
        driver.send(command::Next{});
        driver.tick();                     // first comparison
        driver.tick_at(world.now + 250ms); // settled: ask
        driver.tick();                     // the answer
    }
    EXPECT_EQ(driver.phase(), "CannotHelp");
    EXPECT_EQ(world.spoken.back(), cannot_help);
    EXPECT_EQ(driver.session.record.steps.size(), 25u);
}

// Retry repeats the question with its reason unchanged. Where it resumes depends on progress:
// Thinking before any step was shown, LookingAgain afterwards.
TEST(Session, RetryAfterAFailedQuestionAsksAgainInTheSameConversation) {
    SessionDriver driver;
    auto& world = *driver.world;
    ::testing::internal::CaptureStderr();
    driver.reach(std::unexpected(RequirementError{"the service is busy"}));
    EXPECT_EQ(driver.phase(), "Problem");

    world.answers.push_back(step(paper_in()));
    driver.send(command::Retry{});
    EXPECT_EQ(driver.phase(), "Thinking");
    driver.tick();
    driver.send(command::Next{});
    // Queued after Next but before the question goes out, so the lost answer belongs to the
    // question about the pressed step.
    world.answers.push_back(fakes::Lost{});
    driver.tick();
    driver.tick_at(world.now + 250ms);
    driver.tick(); // the answer is lost
    EXPECT_EQ(driver.phase(), "Problem");

    world.answers.push_back(Guidance{guidance::CannotHelp{}});
    driver.send(command::Retry{});
    EXPECT_EQ(driver.phase(), "LookingAgain");
    driver.tick();
    EXPECT_EQ(driver.phase(), "CannotHelp");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "mirtel: the service is busy\nmirtel: the guidance model stopped without an answer\n");

    ASSERT_EQ(world.queries.size(), 1u);
    query_reason::Request const request{"print the letter", ""};
    // Each reason appears twice, once for the failed question and once for its retry.
    EXPECT_EQ(reasons_of(world.queries[0]),
              (std::vector<QueryReason>{request, request, StepOutcome::PressedNext, StepOutcome::PressedNext}));
}

// A failed capture during the watch ends the watch without a message, and the session tries at
// once to capture for the question. That second failure is the one reported.
TEST(Session, CaptureFailureForAQuestionIsAProblemThatLooksAgain) {
    SessionDriver driver;
    auto& world = *driver.world;
    driver.reach(step(paper_in()));
    world.screenshots = {std::unexpected(RequirementError{"the display went away"})};
    driver.send(command::Next{});
    ::testing::internal::CaptureStderr();
    driver.tick(); // the watch's capture fails silently; so does the look's
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mirtel: the display went away\n");
    EXPECT_EQ(driver.phase(), "Problem");
    // One at the start, one by the watch and one for the question, the last two in the same tick.
    EXPECT_EQ(world.captures, 3);

    world.screenshots = {fakes::grey_screenshot(50)};
    world.answers.push_back(Guidance{guidance::CannotHelp{}});
    driver.send(command::Retry{});
    EXPECT_EQ(driver.phase(), "LookingAgain");
    // The outcome of the step survives the problem, so the question asked by Retry still says that
    // Next was pressed.
    EXPECT_EQ(reasons_of(world.queries[0]).back(), QueryReason(StepOutcome::PressedNext));
}

} // namespace
} // namespace mirtel::session
