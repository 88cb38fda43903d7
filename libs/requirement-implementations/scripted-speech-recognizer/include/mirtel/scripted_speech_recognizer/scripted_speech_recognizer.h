#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/requirement_interfaces.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::scripted_speech_recognizer {

// A recognizer that ignores the audio and "hears" prepared texts in turn. A
// handle on a queue of texts shared by its copies; one lock serialises them.
class ScriptedSpeechRecognizer final : public session::SpeechRecognizer {
public:
    // Every answer arrives `delay` after the question (at once for zero).
    static ScriptedSpeechRecognizer with_delay(session::Duration delay);

    void push_text(std::string_view text);

    // The next text as a request (a blank text is no request); an error once
    // the texts have run out. Decided when asked; a worker that holds only
    // the answer delivers it after the delay.
    session::Pending<session::RequirementResult<std::optional<session::Request>>>
    transcribe(session::RecordedAudio audio) override;

private:
    struct Script {
        std::mutex mutex;
        std::deque<std::string> texts;
    };
    explicit ScriptedSpeechRecognizer(session::Duration delay);

    std::shared_ptr<Script> script_;
    session::Duration delay_;
};

} // namespace mirtel::scripted_speech_recognizer
