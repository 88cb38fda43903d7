// One whole request played by the scripted requirements on the session
// thread, against the system clock.

#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"
#include "mirtel/scripted_microphone/scripted_microphone.h"
#include "mirtel/scripted_screen_capturer/scripted_screen_capturer.h"
#include "mirtel/scripted_speech_recognizer/scripted_speech_recognizer.h"
#include "mirtel/scripted_speech_synthesizer/scripted_speech_synthesizer.h"
#include "mirtel/session/run_session.h"
#include "mirtel/system_clock/system_clock.h"

#include "phase_names.h"
#include "recording_guidance_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirtel::app {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Plays back pointer samples on the session thread, then rests the button.
class PlayedPointer final : public session::PointerObserver {
public:
    explicit PlayedPointer(std::deque<session::PointerSample> samples) : samples_(std::move(samples)) {}
    session::RequirementResult<session::PointerSample> pointer() override {
        // The session may ask more often than there are samples, so running out is no error: it
        // reads as a released button at a place outside the target.
        if (samples_.empty())
            return session::PointerSample{.x = -1, .y = -1, .pressed = false};
        // Copied before the pop, which destroys the front element.
        session::PointerSample const next = samples_.front();
        samples_.pop_front();
        return next;
    }

private:
    std::deque<session::PointerSample> samples_;
};

// The phases as the session thread publishes them.
class PhaseLog {
public:
    // Called from the published state's listener while the test's thread may be waiting or
    // reading, so the mutex guards names_ throughout.
    void add(session::Phase const& phase) {
        std::lock_guard lock(mutex_);
        names_.push_back(session::fakes::phase_name(phase));
        changed_.notify_all();
    }

    // Waits (generously: the scripted delays are real) until a phase of that
    // name has been published after the given count of phases.
    bool wait_for(std::string const& name, std::size_t after = 0) {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first sleep too, so a phase published before the call
        // is found at once. The lock is released while sleeping, which lets add() in.
        return changed_.wait_for(lock, 30s, [&] {
            // Names are only appended, so a count taken earlier stays a valid index. The min keeps
            // the start within the list: with 3 names and after = 5 the search starts at the end
            // and finds nothing until a sixth name arrives.
            return std::find(names_.begin() + static_cast<std::ptrdiff_t>(std::min(after, names_.size())), names_.end(),
                             name) != names_.end();
        });
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return names_.size();
    }

    // Each change of name, without Transcribing, whose appearance depends
    // on how fast the recognizer's worker answers.
    Strings changes() {
        // Transcribing is dropped before the comparison, so it does not split a run: Listening,
        // Transcribing, Listening, Thinking gives Listening, Thinking.
        std::lock_guard lock(mutex_);
        Strings changes;
        for (auto const& name : names_)
            if (name != "Transcribing" && (changes.empty() || changes.back() != name))
                changes.push_back(name);
        return changes;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Strings names_;
};

session::Screenshot plain_screen() {
    // Four bytes for each pixel, 48 * 30 * 4 = 5760 in all, which has to agree with the width and
    // height below.
    std::vector<std::uint8_t> pixels(48 * 30 * 4, 0x80);
    return session::Screenshot{
        .pixels = session::share_pixels(std::move(pixels)), .width = 48, .height = 30, .scale_factor = 1.0};
}

// The test's thread plays the user, sending a command only once the phase it belongs to has been
// published, while the session runs on a thread of its own. What was shown, spoken and asked is
// compared after that thread has ended.
TEST(ScriptedRequest, RunsFromStartToDoneOnTheSessionThread) {
    // The session is given copies of these scripted objects, yet the checks at the end read the
    // originals, so the test relies on copies sharing their records.
    scripted_microphone::ScriptedMicrophone microphone;
    microphone.set_levels({0.1f, 0.2f});
    auto recognizer = scripted_speech_recognizer::ScriptedSpeechRecognizer::with_delay(3ms);
    recognizer.push_text("Stampa la lettera");
    auto model = scripted_guidance_model::ScriptedGuidanceModel::with_delay(3ms);
    // The answers are queued in the order the session will ask for them: a step ended by a click,
    // a step ended by Next, then the end of the request.
    model.push_guidance(session::Step{session::ClickStep{.instruction = "Fai clic su Stampa",
                                                         .detail = std::nullopt,
                                                         .target_label = "Stampa",
                                                         .target = {.x = 10, .y = 10, .width = 20, .height = 20},
                                                         .recovery = false,
                                                         .completes_request = false}});
    model.push_guidance(session::Step{session::ManualStep{
        .instruction = "Metti il foglio", .detail = std::nullopt, .recovery = false, .completes_request = false}});
    model.push_guidance(session::guidance::Done{.message = "Stampato.", .announce = true});
    scripted_screen_capturer::ScriptedScreenCapturer capturer;
    capturer.push_screenshot(plain_screen());
    auto voice = scripted_speech_synthesizer::ScriptedSpeechSynthesizer::echoing();
    session::fakes::RecordingGuidanceModel const questions(
        std::make_shared<scripted_guidance_model::ScriptedGuidanceModel>(model));

    // The pointer samples make up one click. The target covers 10 to 30 on both axes, so the press
    // at (15, 15) falls inside it, and the release that follows completes the click.
    session::Requirements requirements{
        .guidance_model = std::make_unique<session::fakes::RecordingGuidanceModel>(questions),
        .microphone = std::make_unique<scripted_microphone::ScriptedMicrophone>(microphone),
        .speech_recognizer = std::make_unique<scripted_speech_recognizer::ScriptedSpeechRecognizer>(recognizer),
        .speech_synthesizer = std::make_unique<scripted_speech_synthesizer::ScriptedSpeechSynthesizer>(voice),
        .screen_capturer = std::make_unique<scripted_screen_capturer::ScriptedScreenCapturer>(capturer),
        .pointer_observer = std::make_unique<PlayedPointer>(std::deque<session::PointerSample>{
            {.x = 0, .y = 0, .pressed = false},
            {.x = 15, .y = 15, .pressed = true},
            {.x = 15, .y = 15, .pressed = false},
        }),
        .clock = std::make_unique<system_clock::SystemClock>(),
    };
    session::Session session(std::move(requirements), "", configuration::Language::Italian);
    session::PublishedState published(session.state());
    PhaseLog log;
    // Set before the thread starts, so that no early phase is missed. The thread gets its own copy
    // of published, whose phases still reach this listener.
    published.set_listener([&log, &published] { log.add(published.current().phase); });
    auto [sender, receiver] = session::make_command_channel();

    ::testing::internal::CaptureStderr();
    std::thread session_thread(session::run_session, std::move(session), std::move(receiver), published);
    sender.send(session::command::Start{});
    ASSERT_TRUE(log.wait_for("Listening"));
    // Sent only once Listening is showing, as there is nothing to stop before that.
    sender.send(session::command::StopListening{});
    // No command is sent for the click step: the played pointer carries the session past it to
    // step 2.
    ASSERT_TRUE(log.wait_for("ManualStep 2"));
    sender.send(session::command::Next{});
    ASSERT_TRUE(log.wait_for("Done"));
    // The log already holds the Idle from the start, which a plain search would find at once, so
    // this one begins after the phases counted so far.
    ASSERT_TRUE(log.wait_for("Idle", log.count()));
    { auto dropped = std::move(sender); }
    // No quit command is sent; the session loop ends because its sender is gone. After the join
    // nothing else writes to the log or the recordings, and the voice's output is complete.
    session_thread.join();
    std::string const standard_error = ::testing::internal::GetCapturedStderr();

    // Hidden and LookingAgain come between one answer and the next, while Thinking appears only
    // ahead of the first.
    EXPECT_EQ(log.changes(), (Strings{"Idle", "Listening", "Thinking", "ClickStep 1", "Hidden", "LookingAgain",
                                      "ManualStep 2", "Hidden", "LookingAgain", "Done", "Idle"}));
    // The spoken text is more than the instruction: a full stop is added, the manual step gains
    // the hint to press Avanti, and the closing message is led in by "Fatto!".
    Strings const spoken{"Fai clic su Stampa.", "Metti il foglio. Quando hai fatto, premi Avanti.", "Fatto! Stampato."};
    EXPECT_EQ(voice.spoken_texts(), spoken);
    // Compared whole, so any other line written to standard error during the run fails the test
    // too.
    EXPECT_EQ(standard_error, "[voce] " + spoken[0] + "\n[voce] " + spoken[1] + "\n[voce] " + spoken[2] + "\n");

    auto const queries = questions.queries();
    // The request is one query with three questions in it, each giving the reason for asking: the
    // recognized words, the click inside the target, then the press of Next.
    ASSERT_EQ(queries.size(), 1u);
    ASSERT_EQ(queries[0].size(), 3u);
    EXPECT_EQ(queries[0][0].reason, session::QueryReason(session::query_reason::Request{"Stampa la lettera", ""}));
    EXPECT_EQ(queries[0][1].reason, session::QueryReason(session::StepOutcome::ClickedInsideTarget));
    EXPECT_EQ(queries[0][2].reason, session::QueryReason(session::StepOutcome::PressedNext));
    EXPECT_EQ(microphone.recordings_started(), 1u);
}

} // namespace
} // namespace mirtel::app
