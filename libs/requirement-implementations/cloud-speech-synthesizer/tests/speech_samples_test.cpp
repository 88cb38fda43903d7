/*
 * Checks the step from base64 text to float samples: byte pairs are read low byte first and
 * divided by 32768, and text that breaks the base64 rules is refused.
 */
#include "speech_samples.h"

#include "mirtel/support/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::cloud_speech_synthesizer {
namespace {

TEST(SpeechSamples, ReadsLittleEndianPairsAndIgnoresAnOddLastByte) {
    // 00 80 is 0x8000, or -32768, giving -1.0; 00 40 is 16384, giving 0.5. The ninth byte, 55, has
    // no partner and is dropped.
    std::string const bytes{'\x00', '\x80', '\xff', '\x7f', '\x00', '\x40', '\x01', '\x00', '\x55'};
    auto const samples = speech_samples(support::base64_encode(bytes));
    ASSERT_TRUE(samples) << samples.error();
    EXPECT_EQ(*samples, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.5f, 1.0f / 32768.0f}));
}

TEST(SpeechSamples, GivesNothingForAnEmptyText) {
    EXPECT_EQ(speech_samples(""), std::vector<float>{});
}

TEST(SpeechSamples, RefusesTextThatIsNotStrictBase64) {
    EXPECT_EQ(speech_samples("AAA"),
              std::unexpected(std::string("the speech's audio: the length is not a multiple of 4")));
    EXPECT_FALSE(speech_samples("AB==")); // stray bits in the last symbol
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
