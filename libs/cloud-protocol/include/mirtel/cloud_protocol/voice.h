#pragma once

#include "mirtel/cloud_protocol/json_reader.h"
#include "mirtel/cloud_protocol/language.h"

#include <cstdint>
#include <string>

// The bodies of POST /v1/transcriptions and POST /v1/speech. Requests are
// only written, answers only read.
namespace mirtel::cloud_protocol {

struct TranscriptionRequest {
    Language language = Language::English; // the language spoken
    std::uint32_t sample_rate = 0;
    std::string pcm16_base64; // 16-bit signed little-endian mono samples

    bool operator==(TranscriptionRequest const&) const = default;
};

struct Transcription {
    std::string text; // may be empty or blank: nothing was heard

    bool operator==(Transcription const&) const = default;
};

struct SpeechRequest {
    Language language = Language::English;
    std::string text; // the sentence to speak

    bool operator==(SpeechRequest const&) const = default;
};

struct Speech {
    std::uint32_t sample_rate = 0;
    std::string pcm16_base64; // 16-bit signed little-endian mono samples

    bool operator==(Speech const&) const = default;
};

// The request bodies, every key written in the record's order.
std::string write_record(TranscriptionRequest const& request);
std::string write_record(SpeechRequest const& request);

template <>
support::Result<Transcription> read_record<Transcription>(std::string_view json_text);
template <>
support::Result<Speech> read_record<Speech>(std::string_view json_text);

} // namespace mirtel::cloud_protocol
