#include "mirtel/cloud_protocol/voice.h"

#include "mirtel/cloud_protocol/json_writer.h"

#include <nlohmann/json.hpp>

namespace mirtel::cloud_protocol {

std::string write_record(TranscriptionRequest const& request) {
    nlohmann::ordered_json json = {{"language", language_text(request.language)}};
    json["sample_rate"] = request.sample_rate;
    json["pcm16_base64"] = json_text(request.pcm16_base64);
    return pretty_json(json);
}

std::string write_record(SpeechRequest const& request) {
    nlohmann::ordered_json json = {{"language", language_text(request.language)}};
    json["text"] = json_text(request.text);
    return pretty_json(json);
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
        auto const sample_rate = MIRTEL_TRY(object.required_u32("sample_rate"));
        auto pcm16_base64 = MIRTEL_TRY(object.required_text("pcm16_base64"));
        return Speech{sample_rate, std::move(pcm16_base64)};
    });
}

} // namespace mirtel::cloud_protocol
