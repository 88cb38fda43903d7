/*
 * Tests the echoed lines and the kept texts, then the change from silent to speaking and back.
 * Standard error is captured around speak(), to compare the echo or to keep it out of the test's
 * output.
 */
#include "mirtel/scripted_speech_synthesizer/scripted_speech_synthesizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtel::scripted_speech_synthesizer {
namespace {

TEST(ScriptedSpeechSynthesizer, EchoesAndKeepsEveryText) {
    auto builder = ScriptedSpeechSynthesizer::echoing();
    ScriptedSpeechSynthesizer session_handle = builder;
    testing::internal::CaptureStderr();
    session_handle.speak("Fatto! La scansione è pronta.");
    session_handle.speak("Qui non riesco ad aiutarti.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[voce] Fatto! La scansione è pronta.\n[voce] Qui non riesco ad aiutarti.\n");
    // Read through the other handle, as the record is shared; the texts are kept without the
    // prefix.
    EXPECT_EQ(builder.spoken_texts(),
              (std::vector<std::string>{"Fatto! La scansione è pronta.", "Qui non riesco ad aiutarti."}));
}

TEST(ScriptedSpeechSynthesizer, SpeaksUntilStopped) {
    auto synthesizer = ScriptedSpeechSynthesizer::echoing();
    EXPECT_FALSE(synthesizer.is_speaking());
    testing::internal::CaptureStderr();
    synthesizer.speak("Done!");
    testing::internal::GetCapturedStderr();
    // Well within the 3 s a text counts as spoken.
    EXPECT_TRUE(synthesizer.is_speaking());
    synthesizer.stop();
    // False at once, before the 3 s are over, because stop() clears the start time.
    EXPECT_FALSE(synthesizer.is_speaking());
    EXPECT_EQ(synthesizer.stops(), 1u);
}

} // namespace
} // namespace mirtel::scripted_speech_synthesizer
