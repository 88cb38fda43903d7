/*
 * Converts a float sample to each device format, the unsigned form being derived from the signed
 * 16-bit one.
 */
#include "output_sample.h"

#include "mirtel/support/numeric.h"

#include <cmath>

namespace mirtel::cloud_speech_synthesizer {

float f32_output_sample(float value) {
    return value;
}

std::int16_t i16_output_sample(float value) {
    return support::round_saturating<std::int16_t>(std::trunc(value * 32768.0f));
}

// -1.0 goes from 0x8000 to 0, and 1.0 from 0x7FFF to 0xFFFF.
std::uint16_t u16_output_sample(float value) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(i16_output_sample(value)) ^ 0x8000U);
}

std::int32_t i32_output_sample(float value) {
    return support::round_saturating<std::int32_t>(std::trunc(static_cast<double>(value) * 2147483648.0));
}

} // namespace mirtel::cloud_speech_synthesizer
