#pragma once

#include "mirtel/audio/audio_system.h"
#include "mirtel/cloud_client/cloud_client.h"
#include "mirtel/configuration/language.h"
#include "mirtel/session/requirement_interfaces.h"

#include <memory>
#include <string_view>

namespace mirtel::cloud_speech_synthesizer {

class CurrentUtterance;

// Speaks with the cloud service's voice on the default output device. Called
// on the session thread and never blocks it: each utterance has a worker
// thread (the speech call, then playing until done or stopped), and the
// output device's callback thread pulls the samples. A failure ends the
// utterance with "mirtel: the voice cannot speak: ..." on standard error;
// the session is not told.
class CloudSpeechSynthesizer final : public session::SpeechSynthesizer {
public:
    CloudSpeechSynthesizer(std::shared_ptr<cloud_client::CloudClient> client, configuration::Language language,
                           std::shared_ptr<audio::AudioSystem> audio);
    ~CloudSpeechSynthesizer() override;

    // Stops the current utterance and starts one for `text`.
    void speak(std::string_view text) override;
    // Silences the current utterance from the next output buffer on and
    // forgets it, without waiting for its worker.
    void stop() override;
    // The current utterance has not finished.
    bool is_speaking() override;

private:
    std::shared_ptr<cloud_client::CloudClient> client_;
    configuration::Language language_;
    std::shared_ptr<audio::AudioSystem> audio_;
    std::unique_ptr<CurrentUtterance> current_;
};

} // namespace mirtel::cloud_speech_synthesizer
