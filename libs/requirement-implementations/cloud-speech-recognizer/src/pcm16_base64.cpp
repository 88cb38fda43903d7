/*
 * Turns float samples into base64 PCM by walking the recording in steps of source rate over target
 * rate and interpolating at each position.
 */
#include "mirtel/cloud_speech_recognizer/pcm16_base64.h"

#include "mirtel/support/base64.h"
#include "mirtel/support/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace mirtel::cloud_speech_recognizer {

namespace {

constexpr float pcm16_full_scale = 32767.0f;

// Computed in 32-bit float throughout, so that the service hears the same
// samples whatever machine made them.
std::int16_t pcm16_sample(float a, float b, float fraction) {
    float const value = (b - a) * fraction + a;
    // A NaN bypasses std::clamp, which requires comparable values, and is left to
    // round_saturating.
    float const clamped = std::isnan(value) ? value : std::clamp(value, -1.0f, 1.0f);
    return support::round_saturating<std::int16_t>(std::round(clamped * pcm16_full_scale));
}

} // namespace

support::Result<std::string> pcm16_base64(session::RecordedAudio const& audio, std::uint32_t target_rate) {
    std::span<float const> const samples = audio.samples;
    if (samples.empty())
        return std::string();
    if (audio.sample_rate == 0)
        return std::unexpected("the recording has a sample rate of 0");
    if (target_rate == 0)
        return std::unexpected("the target sample rate is 0");

    double const step = static_cast<double>(audio.sample_rate) / static_cast<double>(target_rate);
    // Three samples from 8000 to 16000 Hz: step 0.5, 3 / 0.5 = 6 output samples at positions 0 to
    // 2.5.
    auto const count = support::round_saturating<std::size_t>(std::floor(static_cast<double>(samples.size()) / step));
    std::string bytes(count * 2, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        double const position = static_cast<double>(i) * step;
        std::size_t const k = std::min(static_cast<std::size_t>(position), samples.size() - 1);
        float const a = samples[k];
        // Past the last sample there is no neighbour, so its value is held: position 2.5 of three
        // samples gives sample 2.
        float const b = k + 1 < samples.size() ? samples[k + 1] : a;
        auto const fraction = static_cast<float>(position - static_cast<double>(k));
        // Going through the unsigned type keeps the sign out of the shift: -2 becomes 0xFFFE,
        // stored as FE FF.
        auto const sample = static_cast<std::uint16_t>(pcm16_sample(a, b, fraction));
        bytes[2 * i] = static_cast<char>(sample & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(sample >> 8);
    }
    return support::base64_encode(bytes);
}

} // namespace mirtel::cloud_speech_recognizer
