#pragma once

#include "mirtel/audio/audio_system.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Turning what the input device delivers into the recording's mono samples.
// Free of any device, so that every format can be tested without one.
namespace mirtel::device_microphone {

// One raw sample of the device's format as a sample of the recording,
// computed in 32-bit float.
float i16_input_sample(std::int16_t value);  // value × 2^-15
float u16_input_sample(std::uint16_t value); // (value − 32768) × 2^-15
float i32_input_sample(std::int32_t value);  // value × 2^-31
float f32_input_sample(float value);         // unchanged

// Cuts `block` (interleaved raw samples; a last partial sample is ignored)
// into frames of `channels` samples, the last frame possibly shorter, and
// appends each frame's mean to `mono`: the converted samples summed in order
// from zero, divided by the frame's own length.
using BlockMixer = void (*)(std::span<std::byte const> block, std::size_t channels, std::vector<float>& mono);

// None for a format the microphone does not accept (all but I16, U16, I32
// and F32).
std::optional<BlockMixer> block_mixer(audio::SampleFormat format);

// The loudness of the last tenth of a second: the root mean square of the
// last sample_rate / 10 samples (all of them if there are fewer), summed in
// order in 32-bit float; 0 when there are none. Not clamped.
float recent_level(std::span<float const> samples, std::uint32_t sample_rate);

} // namespace mirtel::device_microphone
