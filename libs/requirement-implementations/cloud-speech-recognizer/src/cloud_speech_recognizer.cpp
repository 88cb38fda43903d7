/*
 * Runs a transcription as one chain on a worker: resample and encode the recording, send it, and
 * turn the answer's text into a request. The first step that fails ends the chain with an error
 * that carries the recognizer's prefix.
 */
#include "mirtel/cloud_speech_recognizer/cloud_speech_recognizer.h"

#include "mirtel/cloud_protocol/voice.h"
#include "mirtel/cloud_speech_recognizer/pcm16_base64.h"

#include <string>
#include <utility>

namespace mirtel::cloud_speech_recognizer {

namespace {

// Used both for resampling and for the rate stated in the request, which have to agree.
constexpr std::uint32_t transcription_sample_rate = 16000;

using Transcribed = session::RequirementResult<std::optional<session::Request>>;

Transcribed failure(std::string const& cause) {
    return std::unexpected(session::RequirementError{"the speech recognizer: " + cause});
}

Transcribed transcribe_now(cloud_client::CloudClient& client, configuration::Language language,
                           session::RecordedAudio const& audio) {
    support::Result<std::string> pcm = pcm16_base64(audio, transcription_sample_rate);
    // A recording that cannot be converted ends here, before the client is called.
    if (!pcm)
        return failure(pcm.error());
    cloud_protocol::TranscriptionRequest const request{language, transcription_sample_rate, std::move(*pcm)};
    cloud_client::CloudResult<cloud_protocol::Transcription> const answer = client.transcription(request);
    if (!answer)
        return failure(cloud_client::display_text(answer.error()));
    return session::Request::parse(answer->text);
}

} // namespace

CloudSpeechRecognizer::CloudSpeechRecognizer(std::shared_ptr<cloud_client::CloudClient> client,
                                             configuration::Language language)
    : client_(std::move(client)), language_(language) {}

session::Pending<Transcribed> CloudSpeechRecognizer::transcribe(session::RecordedAudio audio) {
    // The recording and the client are let go before the result is delivered
    // (Pending::spawn destroys the work first), so a session that moved on
    // holds nothing of them.
    return session::Pending<Transcribed>::spawn([client = client_, language = language_, audio = std::move(audio)] {
        // The closure owns its share of the client, so the reference passed on stays valid even if
        // the recognizer is destroyed meanwhile.
        return transcribe_now(*client, language, audio);
    });
}

} // namespace mirtel::cloud_speech_recognizer
