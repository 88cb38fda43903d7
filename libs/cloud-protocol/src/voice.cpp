/*
 * Writes transcription and speech requests as indented JSON and reads the matching answers back
 * from JSON text. The writers list members in the order they appear in the output. The readers
 * pass a callback to read_object_text, which takes the required fields from an ObjectReader and
 * returns early through MIRTEL_TRY when one fails.
 */
#include "mirtel/cloud_protocol/voice.h"

#include "mirtel/cloud_protocol/json_writer.h"

namespace mirtel::cloud_protocol {

std::string write_record(TranscriptionRequest const& request) {
    return pretty_json(json_object({{"language", json_text(language_code(request.language))},
                                    {"sample_rate", json_number(request.sample_rate)},
                                    {"pcm16_base64", json_text(request.pcm16_base64)}}));
}

std::string write_record(SpeechRequest const& request) {
    return pretty_json(
        json_object({{"language", json_text(language_code(request.language))}, {"text", json_text(request.text)}}));
}

template <>
support::Result<Transcription> read_record<Transcription>(std::string_view json_text) {
    return read_object_text(json_text, [](ObjectReader const& object) -> support::Result<Transcription> {
        auto text = MIRTEL_TRY(object.required_text("text"));
        return Transcription{std::move(text)};
    });
}

template <>
support::Result<Speech> read_record<Speech>(std::string_view json_text) {
    return read_object_text(json_text, [](ObjectReader const& object) -> support::Result<Speech> {
        // The sample rate is read first, so if both fields are bad, its error is the one returned.
        auto const sample_rate = MIRTEL_TRY(object.required_u32("sample_rate"));
        auto pcm16_base64 = MIRTEL_TRY(object.required_text("pcm16_base64"));
        return Speech{sample_rate, std::move(pcm16_base64)};
    });
}

} // namespace mirtel::cloud_protocol
