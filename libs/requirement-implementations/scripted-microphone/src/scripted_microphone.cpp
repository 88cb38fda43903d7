/*
 * Plays back prepared loudness levels: set_levels() replaces the shared list, start_recording()
 * copies it into a new recording, and level() uses up that copy from the front. A recording
 * therefore needs neither the lock nor the microphone once it has started.
 */
#include "mirtel/scripted_microphone/scripted_microphone.h"

#include <utility>

namespace mirtel::scripted_microphone {

namespace {

constexpr std::uint32_t sample_rate = 16000;
// 16000 / 10 = 1600 samples, a tenth of a second.
constexpr std::size_t silent_samples = sample_rate / 10;

} // namespace

ScriptedMicrophone::ScriptedMicrophone() : script_(std::make_shared<Script>()) {}

void ScriptedMicrophone::set_levels(std::vector<float> levels) {
    std::lock_guard lock(script_->mutex);
    script_->levels = std::move(levels);
}

std::size_t ScriptedMicrophone::recordings_started() const {
    std::lock_guard lock(script_->mutex);
    return script_->recordings_started;
}

session::RequirementResult<std::unique_ptr<session::Recording>> ScriptedMicrophone::start_recording() {
    std::lock_guard lock(script_->mutex);
    ++script_->recordings_started;
    // The recording copies the levels while the lock is held, so set_levels() cannot change them
    // midway.
    return std::make_unique<ScriptedRecording>(script_->levels);
}

ScriptedRecording::ScriptedRecording(std::vector<float> const& levels) : levels_(levels.begin(), levels.end()) {}

float ScriptedRecording::level() {
    if (levels_.empty())
        return 0.0f;
    float const next = levels_.front();
    levels_.pop_front();
    return next;
}

session::RecordedAudio ScriptedRecording::finish() {
    return session::RecordedAudio{.samples = std::vector<float>(silent_samples, 0.0f), .sample_rate = sample_rate};
}

} // namespace mirtel::scripted_microphone
