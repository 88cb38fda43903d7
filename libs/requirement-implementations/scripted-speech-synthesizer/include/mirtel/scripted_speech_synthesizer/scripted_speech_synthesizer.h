#pragma once

#include "mirtel/session/requirement_interfaces.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::scripted_speech_synthesizer {

// A voice that writes what it would say to standard error, after "[voce] ",
// and keeps it. A handle on a record shared by its copies; one lock
// serialises them.
class ScriptedSpeechSynthesizer final : public session::SpeechSynthesizer {
public:
    static ScriptedSpeechSynthesizer echoing();

    std::vector<std::string> spoken_texts() const;
    std::size_t stops() const;

    void speak(std::string_view text) override;
    void stop() override;
    // Each text counts as being spoken for 3 s after speak(), unless stopped.
    bool is_speaking() override;

private:
    struct SpeechRecord {
        std::mutex mutex;
        std::vector<std::string> spoken_texts;
        std::optional<std::chrono::steady_clock::time_point> last_started;
        std::size_t stops = 0;
    };
    ScriptedSpeechSynthesizer();

    std::shared_ptr<SpeechRecord> record_;
};

} // namespace mirtel::scripted_speech_synthesizer
