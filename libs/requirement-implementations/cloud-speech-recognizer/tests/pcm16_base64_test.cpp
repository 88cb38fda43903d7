/*
 * Checks the conversion of a float recording to base64 text of 16-bit samples at a requested rate.
 * Results are decoded before they are compared, so a failure shows sample values rather than text.
 * The table holds cases for interpolation, skipping, clamping, rounding and empty input; the tests
 * after it cover a rate ratio that is not whole and the refusal of zero rates.
 */
#include "mirtel/cloud_speech_recognizer/pcm16_base64.h"

#include "mirtel/support/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirtel::cloud_speech_recognizer {
namespace {

using session::RecordedAudio;

// Each pair is read low byte first, through uint8_t so that a byte of 0x80 or more does not spread
// its sign over the other half. Bytes 00 20 give 0x2000, which is 8192.
std::vector<std::int16_t> decoded_samples(std::string const& pcm16_base64) {
    auto const bytes = support::base64_decode(pcm16_base64);
    EXPECT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size() % 2, 0U);
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>((*bytes)[i]) |
                                                    static_cast<std::uint8_t>((*bytes)[i + 1]) << 8));
    return samples;
}

// Made by a function rather than braced in place in the table: GCC 12 then
// sees every recording of the table made before it is destroyed.
RecordedAudio recorded(std::vector<float> samples, std::uint32_t sample_rate) {
    return {std::move(samples), sample_rate};
}

TEST(Pcm16Base64, ResamplesTo16000HzAndScalesBy32767) {
    struct Case {
        char const* what;
        RecordedAudio audio;
        std::vector<std::int16_t> expected;
    };
    // At 48000 Hz the step is 3, so indexes 0, 3 and 6 are used. Ten samples hold only three whole
    // steps, which leaves index 9 out.
    std::vector<float> ten_samples{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    // In the 8000 Hz case the step is 0.5, so three samples give six: 0.25 × 32767 = 8191.75
    // rounds to 8192, and position 2.5 has no successor and repeats 32767.
    Case const cases[] = {
        {"16000 Hz is taken sample by sample",
         recorded({0.0f, 0.25f, -0.25f, 1.0f, -1.0f}, 16000),
         {0, 8192, -8192, 32767, -32767}},
        {"8000 Hz interpolates, and the last sample repeats",
         recorded({0.0f, 0.5f, 1.0f}, 8000),
         {0, 8192, 16384, 24575, 32767, 32767}},
        {"48000 Hz takes every third sample",
         recorded(ten_samples, 48000),
         {0, 9830, 19660}}, // 0.3 and 0.6 × 32767, exactly
        {"values beyond the range are clamped", recorded({1.5f, -2.0f}, 16000), {32767, -32767}},
        {"halves round away from zero", recorded({0.5f, -0.5f}, 16000), {16384, -16384}},
        {"an empty recording gives nothing", recorded({}, 16000), {}},
        {"an empty recording without a rate gives nothing", recorded({}, 0), {}},
    };
    for (Case const& c : cases) {
        auto const text = pcm16_base64(c.audio, 16000);
        ASSERT_TRUE(text) << c.what << ": " << text.error();
        EXPECT_EQ(decoded_samples(*text), c.expected) << c.what;
    }
}

// The quotient is about 36.28, and the part of a sample left over must not add a 37th.
TEST(Pcm16Base64, CountsWholeOutputSamplesAt44100Hz) {
    auto const text = pcm16_base64(RecordedAudio{std::vector<float>(100, 0.25f), 44100}, 16000);
    ASSERT_TRUE(text);
    EXPECT_EQ(decoded_samples(*text).size(), 36U); // floor(100 / 2.75625)
}

TEST(Pcm16Base64, RefusesASampleRateOfZero) {
    // The recording is not empty because an empty one with rate 0 is accepted.
    EXPECT_EQ(pcm16_base64(RecordedAudio{{0.5f, 0.5f}, 0}, 16000),
              std::unexpected(std::string("the recording has a sample rate of 0")));
    EXPECT_EQ(pcm16_base64(RecordedAudio{{0.5f, 0.5f}, 16000}, 0),
              std::unexpected(std::string("the target sample rate is 0")));
}

} // namespace
} // namespace mirtel::cloud_speech_recognizer
