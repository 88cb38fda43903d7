#pragma once

#include "mirtel/cloud_client/cloud_client.h"
#include "mirtel/configuration/language.h"
#include "mirtel/session/requirement_interfaces.h"

#include <memory>

namespace mirtel::cloud_speech_recognizer {

// Transcribes recordings with the cloud service. Called on the session
// thread; each transcription runs on a worker thread of its own, which
// shares the client. Nothing here changes after construction.
class CloudSpeechRecognizer final : public session::SpeechRecognizer {
public:
    CloudSpeechRecognizer(std::shared_ptr<cloud_client::CloudClient> client, configuration::Language language);

    // Returns at once. The worker sends the recording as 16 kHz PCM; the
    // transcribed text, trimmed, is the request, and a blank one means that
    // nothing usable was said. A failure reads "the speech recognizer: ..."
    session::Pending<session::RequirementResult<std::optional<session::Request>>>
    transcribe(session::RecordedAudio audio) override;

private:
    std::shared_ptr<cloud_client::CloudClient> client_;
    configuration::Language language_;
};

} // namespace mirtel::cloud_speech_recognizer
