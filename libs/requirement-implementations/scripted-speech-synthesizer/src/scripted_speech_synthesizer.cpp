/*
 * Imitates a voice: speak() writes the text to standard error and stores it with its start time,
 * stop() clears that time, and is_speaking() compares it with the steady clock. No timer runs, so
 * the end of a text shows only when is_speaking() is called.
 */
#include "mirtel/scripted_speech_synthesizer/scripted_speech_synthesizer.h"

#include "mirtel/support/standard_error.h"

namespace mirtel::scripted_speech_synthesizer {

namespace {

constexpr auto speaking_time = std::chrono::seconds(3);

} // namespace

ScriptedSpeechSynthesizer::ScriptedSpeechSynthesizer() : record_(std::make_shared<SpeechRecord>()) {}

ScriptedSpeechSynthesizer ScriptedSpeechSynthesizer::echoing() {
    return ScriptedSpeechSynthesizer();
}

std::vector<std::string> ScriptedSpeechSynthesizer::spoken_texts() const {
    std::lock_guard lock(record_->mutex);
    return record_->spoken_texts;
}

std::size_t ScriptedSpeechSynthesizer::stops() const {
    std::lock_guard lock(record_->mutex);
    return record_->stops;
}

void ScriptedSpeechSynthesizer::speak(std::string_view text) {
    std::string line = "[voce] ";
    line.append(text);
    // Written before the lock is taken, so slow output does not hold up the other handles.
    support::write_standard_error_line(line);
    std::lock_guard lock(record_->mutex);
    record_->spoken_texts.emplace_back(text);
    // Replaces the start of an earlier text, so the 3 s begin again.
    record_->last_started = std::chrono::steady_clock::now();
}

void ScriptedSpeechSynthesizer::stop() {
    std::lock_guard lock(record_->mutex);
    // Counted even when nothing is being spoken.
    ++record_->stops;
    record_->last_started.reset();
}

bool ScriptedSpeechSynthesizer::is_speaking() {
    std::lock_guard lock(record_->mutex);
    return record_->last_started && std::chrono::steady_clock::now() - *record_->last_started < speaking_time;
}

} // namespace mirtel::scripted_speech_synthesizer
