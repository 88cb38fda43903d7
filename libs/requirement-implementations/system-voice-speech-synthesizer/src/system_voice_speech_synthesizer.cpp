#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"

#include "child_process.h"

#include "mirtel/support/standard_error.h"

#include <string>
#include <utility>
#include <vector>

namespace mirtel::system_voice_speech_synthesizer {

namespace {

constexpr configuration::LanguageTable<std::string_view> voices{{"it", "en-gb", "lt"}};

// The text comes from the cloud: "--" keeps a text that begins with a
// hyphen (such as "-w/some/file", which would write a file) from being read
// as an option.
std::vector<std::string> voice_command(configuration::Language language, std::string_view text) {
    return {"espeak-ng", "-v", std::string(voices[language]), "--", std::string(text)};
}

void end(std::unique_ptr<ChildProcess>& voice) {
    if (voice)
        std::exchange(voice, nullptr)->kill_and_collect();
}

} // namespace

SystemVoiceSpeechSynthesizer::SystemVoiceSpeechSynthesizer(configuration::Language language) : language_(language) {}

SystemVoiceSpeechSynthesizer::~SystemVoiceSpeechSynthesizer() = default;

void SystemVoiceSpeechSynthesizer::speak(std::string_view text) {
    // One lock over ending the old voice and starting the new one keeps
    // voices from overlapping whichever threads call.
    std::lock_guard lock(mutex_);
    end(current_);
    support::Result<ChildProcess> voice = ChildProcess::start(voice_command(language_, text));
    if (!voice) {
        support::write_diagnostic("the system voice cannot speak: " + voice.error());
        return;
    }
    current_ = std::make_unique<ChildProcess>(std::move(*voice));
}

void SystemVoiceSpeechSynthesizer::stop() {
    std::lock_guard lock(mutex_);
    end(current_);
}

bool SystemVoiceSpeechSynthesizer::is_speaking() {
    std::lock_guard lock(mutex_);
    return current_ && current_->running();
}

} // namespace mirtel::system_voice_speech_synthesizer
