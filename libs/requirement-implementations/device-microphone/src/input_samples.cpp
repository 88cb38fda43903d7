/*
 * Turns raw device blocks into mono float samples and measures how loud the latest of them are.
 * block_mixer picks the mix_block instance that pairs a sample type with its converter, so the
 * format is decided once and not per sample; recent_level then works on the mono result.
 */
#include "input_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mirtel::device_microphone {

namespace {

template <class Sample, float (*convert)(Sample)>
void mix_block(std::span<std::byte const> block, std::size_t channels, std::vector<float>& mono) {
    // With zero channels the rounding-up division below would divide by zero and the loop would
    // not advance, so zero counts as one.
    channels = std::max<std::size_t>(channels, 1);
    std::size_t const sample_count = block.size() / sizeof(Sample);
    mono.reserve(mono.size() + (sample_count + channels - 1) / channels);
    for (std::size_t frame = 0; frame < sample_count; frame += channels) {
        std::size_t const frame_end = std::min(frame + channels, sample_count);
        float sum = 0.0f;
        for (std::size_t i = frame; i < frame_end; ++i) {
            // The block's bytes carry no alignment promise.
            Sample raw;
            std::memcpy(&raw, block.data() + i * sizeof(Sample), sizeof(Sample));
            sum += convert(raw);
        }
        mono.push_back(sum / static_cast<float>(frame_end - frame));
    }
}

} // namespace

float i16_input_sample(std::int16_t value) {
    return static_cast<float>(value) * 0x1p-15f;
}

float u16_input_sample(std::uint16_t value) {
    return (static_cast<float>(value) - 32768.0f) * 0x1p-15f;
}

float i32_input_sample(std::int32_t value) {
    // A float holds 24 significant bits, so values near the top round up: 2147483647 becomes 2^31
    // and gives exactly 1.0.
    return static_cast<float>(value) * 0x1p-31f;
}

float f32_input_sample(float value) {
    return value;
}

std::optional<BlockMixer> block_mixer(audio::SampleFormat format) {
    switch (format) {
    case audio::SampleFormat::I16: return mix_block<std::int16_t, i16_input_sample>;
    case audio::SampleFormat::U16: return mix_block<std::uint16_t, u16_input_sample>;
    case audio::SampleFormat::I32: return mix_block<std::int32_t, i32_input_sample>;
    case audio::SampleFormat::F32: return mix_block<float, f32_input_sample>;
    default: return std::nullopt;
    }
}

float recent_level(std::span<float const> samples, std::uint32_t sample_rate) {
    // last() must not be asked for more samples than there are, hence the minimum. At 44100 Hz the
    // window is 4410 samples; a rate below 10 gives an empty one.
    std::span<float const> const window = samples.last(std::min<std::size_t>(samples.size(), sample_rate / 10));
    if (window.empty())
        return 0.0f;
    float sum_of_squares = 0.0f;
    for (float const sample : window)
        sum_of_squares += sample * sample;
    return std::sqrt(sum_of_squares / static_cast<float>(window.size()));
}

} // namespace mirtel::device_microphone
