#pragma once

#include "mirtel/session/requirement_interfaces.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace mirtel::scripted_microphone {

// A microphone that hears nothing but reports prepared loudness levels. A
// handle on a script: copies share it, so the builder keeps one handle to
// fill the script while the session uses another. Any thread may use a
// handle; one lock serialises them.
class ScriptedMicrophone final : public session::Microphone {
public:
    ScriptedMicrophone();

    // The levels each new recording will report, one per call of level().
    void set_levels(std::vector<float> levels);
    std::size_t recordings_started() const;

    // Never fails.
    session::RequirementResult<std::unique_ptr<session::Recording>> start_recording() override;

private:
    struct Script {
        std::mutex mutex;
        std::vector<float> levels;
        std::size_t recordings_started = 0;
    };
    std::shared_ptr<Script> script_;
};

// Reports the levels the script held when it started, then 0.0; yields a
// tenth of a second of silence, so the session always transcribes.
class ScriptedRecording final : public session::Recording {
public:
    explicit ScriptedRecording(std::vector<float> const& levels);

    float level() override;
    session::RecordedAudio finish() override;

private:
    std::deque<float> levels_;
};

} // namespace mirtel::scripted_microphone
