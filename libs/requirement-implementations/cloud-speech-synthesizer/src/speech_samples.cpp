/*
 * Turns the service's base64 text into float samples, passing a decoding failure on with a prefix.
 */
#include "speech_samples.h"

#include "mirtel/support/base64.h"

#include <cstdint>

namespace mirtel::cloud_speech_synthesizer {

support::Result<std::vector<float>> speech_samples(std::string_view pcm16_base64) {
    support::Result<std::string> const bytes = support::base64_decode(pcm16_base64);
    if (!bytes)
        return std::unexpected("the speech's audio: " + bytes.error());
    std::vector<float> samples;
    samples.reserve(bytes->size() / 2);
    // Comparing i + 1 with the size also covers empty input, where no subtraction can wrap around.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
        auto const low = static_cast<std::uint8_t>((*bytes)[i]);
        auto const high = static_cast<std::uint8_t>((*bytes)[i + 1]);
        // Bytes 00 C0 combine to 0xC000, which as a signed value is -16384 and becomes -0.5.
        auto const sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
        samples.push_back(static_cast<float>(sample) / 32768.0f);
    }
    return samples;
}

} // namespace mirtel::cloud_speech_synthesizer
