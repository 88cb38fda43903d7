/*
 * Answers each transcribe() with the next text of a queue shared by the recognizer's copies,
 * whatever the audio. The answer is chosen under the lock and passed to Pending::after() once the
 * lock is released.
 */
#include "mirtel/scripted_speech_recognizer/scripted_speech_recognizer.h"

#include <utility>

namespace mirtel::scripted_speech_recognizer {

using Transcription = session::RequirementResult<std::optional<session::Request>>;

ScriptedSpeechRecognizer::ScriptedSpeechRecognizer(session::Duration delay)
    : script_(std::make_shared<Script>()), delay_(delay) {}

ScriptedSpeechRecognizer ScriptedSpeechRecognizer::with_delay(session::Duration delay) {
    return ScriptedSpeechRecognizer(delay);
}

void ScriptedSpeechRecognizer::push_text(std::string_view text) {
    std::lock_guard lock(script_->mutex);
    // Stored as a string of its own, since the viewed characters may not outlive the call.
    script_->texts.emplace_back(text);
}

session::Pending<Transcription> ScriptedSpeechRecognizer::transcribe(session::RecordedAudio) {
    Transcription answer =
        std::unexpected(session::RequirementError{"the scripted speech recognizer has no more texts"});
    {
        std::lock_guard lock(script_->mutex);
        if (!script_->texts.empty()) {
            answer = session::Request::parse(script_->texts.front());
            // A blank text is used up as well, though it gives no request.
            script_->texts.pop_front();
        }
    }
    return session::Pending<Transcription>::after(delay_, std::move(answer));
}

} // namespace mirtel::scripted_speech_recognizer
