#pragma once

#include "mirtel/support/result.h"

#include <string_view>
#include <vector>

namespace mirtel::cloud_speech_synthesizer {

// The service's speech, standard base64 of signed 16-bit little-endian mono
// samples, as samples of full scale 1.0 (n ÷ 32768). A last odd byte is
// ignored; text that is not strict base64 is refused.
support::Result<std::vector<float>> speech_samples(std::string_view pcm16_base64);

} // namespace mirtel::cloud_speech_synthesizer
