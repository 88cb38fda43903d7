#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/session/requirement_interfaces.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace mirtel::system_voice_speech_synthesizer {

class ChildProcess;

// Speaks with the system's own voice, espeak-ng: one child process per text,
// started without a shell and without waiting for it. Called on the session
// thread; the lock makes it safe from any thread. Destroying the synthesizer
// leaves a voice that is still speaking to finish its text.
class SystemVoiceSpeechSynthesizer final : public session::SpeechSynthesizer {
public:
    explicit SystemVoiceSpeechSynthesizer(configuration::Language language);
    ~SystemVoiceSpeechSynthesizer() override;
    SystemVoiceSpeechSynthesizer(SystemVoiceSpeechSynthesizer const&) = delete;
    SystemVoiceSpeechSynthesizer& operator=(SystemVoiceSpeechSynthesizer const&) = delete;

    // Stops the voice, then starts one for `text`. A voice that cannot start
    // is reported on standard error only.
    void speak(std::string_view text) override;
    // Ends the voice it started, if any, and waits until it is collected.
    void stop() override;
    // The voice last started has not ended.
    bool is_speaking() override;

private:
    configuration::Language language_;
    std::mutex mutex_;
    std::unique_ptr<ChildProcess> current_; // guarded by mutex_
};

} // namespace mirtel::system_voice_speech_synthesizer
