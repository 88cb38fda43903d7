/*
 * Checks the sample arithmetic without a device: the converters one by one, the mixers that
 * block_mixer returns, and the level of a finished run of samples. Most expected values are exact
 * binary fractions, so they can be compared with EXPECT_EQ rather than within a tolerance.
 */
#include "input_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace mirtel::device_microphone {
namespace {

TEST(InputSamples, ConvertEachAcceptedFormatToTheUnitRange) {
    EXPECT_EQ(i16_input_sample(-32768), -1.0f);
    // The integer ranges reach one step further down than up, so the lowest value gives exactly -1
    // while the highest stays just below 1.
    EXPECT_EQ(i16_input_sample(32767), 32767.0f / 32768.0f); // 0.999969…
    EXPECT_EQ(i16_input_sample(16384), 0.5f);
    EXPECT_EQ(u16_input_sample(32768), 0.0f);
    EXPECT_EQ(u16_input_sample(0), -1.0f);
    EXPECT_EQ(u16_input_sample(65535), 32767.0f / 32768.0f);
    EXPECT_EQ(i32_input_sample(std::numeric_limits<std::int32_t>::min()), -1.0f);
    // 2^30 × 2^-31 = 0.5.
    EXPECT_EQ(i32_input_sample(1 << 30), 0.5f);
    EXPECT_EQ(f32_input_sample(-0.25f), -0.25f);
}

// Lays the typed samples out as raw bytes, as a device block would hold them, and mixes them
// behind one sample already present. The format must be one that block_mixer accepts, because its
// result is dereferenced unchecked, and it must match Sample.
template <class Sample>
std::vector<float> mixed(audio::SampleFormat format, std::vector<Sample> const& raw, std::size_t channels) {
    std::vector<std::byte> block(raw.size() * sizeof(Sample));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!raw.empty())
        std::memcpy(block.data(), raw.data(), block.size());
    std::vector<float> mono{9.0f}; // appended to, never replaced
    (*block_mixer(format))(block, channels, mono);
    return mono;
}

TEST(InputSamples, MixEachFrameToItsMean) {
    using audio::SampleFormat;
    // (0.5 - 0.5) / 2 = 0 and (0.25 + 0.75) / 2 = 0.5, both after the 9 that was there before.
    EXPECT_EQ(mixed<float>(SampleFormat::F32, {0.5f, -0.5f, 0.25f, 0.75f}, 2), (std::vector{9.0f, 0.0f, 0.5f}));
    // A last frame that is short is divided by its own length.
    EXPECT_EQ(mixed<float>(SampleFormat::F32, {0.25f, 0.5f, -0.125f}, 2), (std::vector{9.0f, 0.375f, -0.125f}));
    EXPECT_EQ(mixed<float>(SampleFormat::F32, {}, 2), (std::vector{9.0f}));
    // With one channel a frame's sum is a single sample divided by 1, so even values such as 0.1
    // come through unchanged.
    EXPECT_EQ(mixed<float>(SampleFormat::F32, {0.1f, 0.2f}, 1), (std::vector{9.0f, 0.1f, 0.2f}));
    // Converted before they are averaged: (-1 + 0.5) / 2 = -0.25.
    EXPECT_EQ(mixed<std::int16_t>(SampleFormat::I16, {-32768, 16384, 8192, 8192}, 2),
              (std::vector{9.0f, -0.25f, 0.25f}));
    // The three values become -1, 0 and 0.5, which sum to -0.5 over one frame of three channels.
    EXPECT_EQ(mixed<std::uint16_t>(SampleFormat::U16, {0, 32768, 49152}, 3), (std::vector{9.0f, -0.5f / 3.0f}));
    EXPECT_EQ(mixed<std::int32_t>(SampleFormat::I32, {1 << 30, 1 << 29}, 2), (std::vector{9.0f, 0.375f}));
}

TEST(InputSamples, RefuseEveryOtherFormat) {
    using audio::SampleFormat;
    for (SampleFormat const format : {SampleFormat::I8, SampleFormat::I24, SampleFormat::I64, SampleFormat::U8,
                                      SampleFormat::U24, SampleFormat::U32, SampleFormat::U64, SampleFormat::F64})
        EXPECT_FALSE(block_mixer(format)) << audio::sample_format_name(format);
}

TEST(InputSamples, LevelIsTheLoudnessOfTheLastTenthOfASecond) {
    struct Case {
        char const* name;
        // The quiet samples come first, so a window taken from the wrong end, or one too long,
        // would lower the level.
        std::size_t quiet_samples; // zeros first
        std::size_t loud_samples;  // then 0.5
        std::uint32_t sample_rate;
        float level;
    };
    // In the last row the window would be 4800 samples but only 1000 exist, 250 of them loud:
    // sqrt(0.25 × 250 / 1000) = 0.25.
    for (Case const& c : std::vector<Case>{
             {"nothing recorded", 0, 0, 48000, 0.0f},
             {"a constant signal", 0, 10000, 48000, 0.5f},
             {"4800 samples at 48000 Hz", 10000, 4800, 48000, 0.5f},
             {"4410 samples at 44100 Hz", 10000, 4410, 44100, 0.5f},
             // A quarter of the window loud: sqrt(0.25 / 4).
             {"the window begins 4800 from the end", 10000 - 1200, 1200, 48000, 0.25f},
             {"all of fewer samples than the window", 750, 250, 48000, 0.25f},
         }) {
        std::vector<float> samples(c.quiet_samples, 0.0f);
        // resize() keeps the zeros and fills only the added places with 0.5.
        samples.resize(c.quiet_samples + c.loud_samples, 0.5f);
        EXPECT_FLOAT_EQ(recent_level(samples, c.sample_rate), c.level) << c.name;
    }
    // Ten samples of 1 and ten of -1 in turn cancel out in a plain mean; squared they are each 1,
    // so the level is exactly 1.
    std::vector<float> square_wave(4800);
    for (std::size_t i = 0; i < square_wave.size(); ++i)
        square_wave[i] = (i / 10) % 2 == 0 ? 1.0f : -1.0f;
    EXPECT_EQ(recent_level(square_wave, 48000), 1.0f);
}

} // namespace
} // namespace mirtel::device_microphone
