/*
 * Tests that texts are heard in the order pushed, that running out of them gives an error, and
 * that a delayed answer is fixed when the question is asked. Both tests collect their answers
 * through wait_for(), which polls until there is a result.
 */
#include "mirtel/scripted_speech_recognizer/scripted_speech_recognizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mirtel::scripted_speech_recognizer {
namespace {

using namespace std::chrono_literals;
using Transcription = session::RequirementResult<std::optional<session::Request>>;

session::RequirementError const no_more_texts{"the scripted speech recognizer has no more texts"};

// Has no time limit: it returns only on an answer or a lost one, and sleeps 1 ms between polls.
Transcription wait_for(session::Pending<Transcription> pending) {
    for (;;) {
        auto polled = pending.try_receive();
        if (polled)
            return std::move(*polled);
        // A lost answer will not arrive any more, so without this check the loop would not end.
        if (polled.error() == session::PendingStatus::Lost)
            return std::unexpected(session::RequirementError{"lost"});
        std::this_thread::sleep_for(1ms);
    }
}

TEST(ScriptedSpeechRecognizer, HearsTheTextsInTurnThenFails) {
    auto builder = ScriptedSpeechRecognizer::with_delay(0s);
    builder.push_text("  scan a document\n");
    // U+3000 is the ideographic space, outside ASCII. The text still counts as blank, so the
    // result is nullopt and not an error.
    builder.push_text(" \u3000 ");
    ScriptedSpeechRecognizer session_handle = builder;

    EXPECT_EQ(wait_for(session_handle.transcribe({})), Transcription(session::Request{"scan a document"}));
    EXPECT_EQ(wait_for(session_handle.transcribe({})), Transcription(std::nullopt));
    EXPECT_EQ(wait_for(session_handle.transcribe({})), Transcription(std::unexpected(no_more_texts)));
}

TEST(ScriptedSpeechRecognizer, DelayedAnswerIsTheOneDecidedWhenAsked) {
    auto recognizer = ScriptedSpeechRecognizer::with_delay(20ms);
    auto pending = recognizer.transcribe({});
    // Too late for the question already asked; the next one hears it.
    recognizer.push_text("late");
    EXPECT_EQ(wait_for(std::move(pending)), Transcription(std::unexpected(no_more_texts)));
    EXPECT_EQ(wait_for(recognizer.transcribe({})), Transcription(session::Request{"late"}));
}

} // namespace
} // namespace mirtel::scripted_speech_recognizer
