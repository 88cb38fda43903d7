/*
 * Checks how the current utterance and its worker signal each other through two shared flags: the
 * owner sets `cancelled` to ask for an end, and `finished` is set when the work is over. An
 * utterance that has been replaced keeps its own flags, so a late worker cannot disturb its
 * successor.
 */
#include "utterance.h"

#include "speech_playback.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::cloud_speech_synthesizer {
namespace {

TEST(CurrentUtterance, ReplacingCancelsTheOldUtteranceAndFollowsTheNewOne) {
    CurrentUtterance current;
    EXPECT_FALSE(current.is_speaking());
    Utterance const first = current.replace();
    EXPECT_TRUE(current.is_speaking());
    Utterance const second = current.replace();
    EXPECT_TRUE(*first.cancelled);
    EXPECT_FALSE(*second.cancelled);

    *first.finished = true; // the old worker ending does not count
    EXPECT_TRUE(current.is_speaking());
    *second.finished = true;
    EXPECT_FALSE(current.is_speaking());
}

TEST(CurrentUtterance, StopCancelsAndForgetsAtOnce) {
    CurrentUtterance current;
    Utterance const utterance = current.replace();
    current.stop();
    EXPECT_TRUE(*utterance.cancelled);
    // stop() asks without waiting: the worker has yet to set this flag, though nothing counts as
    // speaking any more.
    EXPECT_FALSE(*utterance.finished);
    EXPECT_FALSE(current.is_speaking());
    current.stop(); // nothing to stop
}

TEST(FinishUtterance, WritesTheFailureThenMarksTheUtteranceFinished) {
    Utterance const failed;
    ::testing::internal::CaptureStderr();
    finish_utterance(failed, std::unexpected(std::string("there is no audio output")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mirtel: the voice cannot speak: there is no audio output\n");
    EXPECT_TRUE(*failed.finished);

    Utterance const played;
    ::testing::internal::CaptureStderr();
    // A success writes nothing but must still set the flag, or the utterance would seem to speak
    // for ever.
    finish_utterance(played, {});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(*played.finished);
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
