#pragma once

#include <cstdint>

// A sample of full scale 1.0 in each output format the player accepts. The
// integer forms truncate toward zero and saturate; NaN gives silence.
namespace mirtel::cloud_speech_synthesizer {

float f32_output_sample(float value);
// value × 32768, so 1.0 gives 32767 and -1.0 gives -32768.
std::int16_t i16_output_sample(float value);
// The signed 16-bit value with its top bit flipped: 0.0 gives 0x8000.
std::uint16_t u16_output_sample(float value);
// value × 2^31.
std::int32_t i32_output_sample(float value);

} // namespace mirtel::cloud_speech_synthesizer
