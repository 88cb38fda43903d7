/*
 * Gives each text a detached worker thread and keeps only the flags needed to stop it or ask about
 * it. Speaking replaces the current utterance, which cancels the one before, and hands the worker
 * a copy sharing the new flags. The worker fetches the speech, plays it and marks the utterance
 * finished.
 */
#include "mirtel/cloud_speech_synthesizer/cloud_speech_synthesizer.h"

#include "mirtel/cloud_protocol/voice.h"
#include "mirtel/support/detached_thread.h"

#include "speech_playback.h"
#include "utterance.h"

#include <string>
#include <utility>

namespace mirtel::cloud_speech_synthesizer {

namespace {

// The cancelled flag is not passed to the speech call, so a stop during the call takes effect only
// when play_speech looks at the flag.
support::Result<void> speak_now(cloud_client::CloudClient& client, audio::AudioSystem& audio,
                                cloud_protocol::SpeechRequest const& request,
                                std::shared_ptr<std::atomic<bool> const> const& cancelled) {
    cloud_client::CloudResult<cloud_protocol::Speech> const speech = client.speech(request);
    if (!speech)
        return std::unexpected(cloud_client::display_text(speech.error()));
    return play_speech(audio, *speech, cancelled);
}

} // namespace

CloudSpeechSynthesizer::CloudSpeechSynthesizer(std::shared_ptr<cloud_client::CloudClient> client,
                                               configuration::Language language,
                                               std::shared_ptr<audio::AudioSystem> audio)
    : client_(std::move(client)), language_(language), audio_(std::move(audio)),
      current_(std::make_unique<CurrentUtterance>()) {}

// Defaulted here, where CurrentUtterance is a complete type, as destroying the unique_ptr
// requires.
CloudSpeechSynthesizer::~CloudSpeechSynthesizer() = default;

void CloudSpeechSynthesizer::speak(std::string_view text) {
    Utterance const utterance = current_->replace();
    cloud_protocol::SpeechRequest request{language_, std::string(text)};
    // The worker may outlive the synthesizer, so it owns copies of the pointers and the request
    // and does not capture this.
    bool const started =
        support::start_detached_thread([client = client_, audio = audio_, request = std::move(request), utterance] {
            finish_utterance(utterance, speak_now(*client, *audio, request, utterance.cancelled));
        });
    // With no worker to set the finished flag, is_speaking would stay true.
    if (!started)
        finish_utterance(utterance, std::unexpected(std::string("no thread to speak on")));
}

void CloudSpeechSynthesizer::stop() {
    current_->stop();
}

bool CloudSpeechSynthesizer::is_speaking() {
    return current_->is_speaking();
}

} // namespace mirtel::cloud_speech_synthesizer
