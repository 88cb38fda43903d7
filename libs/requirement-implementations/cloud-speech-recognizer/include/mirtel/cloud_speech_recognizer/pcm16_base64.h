#pragma once

#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/support/result.h"

#include <cstdint>
#include <string>

namespace mirtel::cloud_speech_recognizer {

// The recording resampled to `target_rate` by linear interpolation, as
// signed 16-bit little-endian mono samples (full scale 32767, so -32768
// never occurs) in standard base64 with padding. An empty recording gives an
// empty text; a sample rate of 0 on either side is refused, since no
// resampling step follows from it.
support::Result<std::string> pcm16_base64(session::RecordedAudio const& audio, std::uint32_t target_rate);

} // namespace mirtel::cloud_speech_recognizer
