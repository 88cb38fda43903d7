/*
 * Follows one recording past the end of its levels, then starts another, to check that a recording
 * keeps the levels as they stood at its start and that both handles share the script.
 */
#include "mirtel/scripted_microphone/scripted_microphone.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirtel::scripted_microphone {
namespace {

TEST(ScriptedMicrophone, RecordingPlaysTheLevelsThenSilenceAndYieldsATenthOfASecond) {
    ScriptedMicrophone builder;
    builder.set_levels({0.5f, 0.25f});
    ScriptedMicrophone session_handle = builder;

    auto recording = session_handle.start_recording();
    ASSERT_TRUE(recording);
    // A later change of the script does not reach a recording under way.
    builder.set_levels({0.9f});
    EXPECT_EQ((*recording)->level(), 0.5f);
    EXPECT_EQ((*recording)->level(), 0.25f);
    // Asked twice past the end: 0.0 repeats and nothing fails.
    EXPECT_EQ((*recording)->level(), 0.0f);
    EXPECT_EQ((*recording)->level(), 0.0f);
    session::RecordedAudio const audio = (*recording)->finish();
    EXPECT_EQ(audio.sample_rate, 16000u);
    EXPECT_EQ(audio.samples, std::vector<float>(1600, 0.0f));

    // This second recording starts after the change, so it reports 0.9 and brings the count to 2.
    EXPECT_EQ((*session_handle.start_recording())->level(), 0.9f);
    EXPECT_EQ(builder.recordings_started(), 2u);
}

} // namespace
} // namespace mirtel::scripted_microphone
