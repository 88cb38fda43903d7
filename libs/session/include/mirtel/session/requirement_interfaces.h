#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/pending.h"
#include "mirtel/session/screenshot.h"
#include "mirtel/support/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the session needs from the outside world. Every requirement object is
// made on the main thread at start-up, moved to the session thread, and from
// then on called only there; an implementation with threads of its own must
// be safe to move between threads. Slow cloud work is always behind a Pending.
namespace mirtel::session {

// The failure of any requirement operation; shown exactly as stored.
struct RequirementError {
    std::string message;

    bool operator==(RequirementError const&) const = default;
};

template <class T>
using RequirementResult = support::Expected<T, RequirementError>;

// What a finished recording yields: mono samples, nominally -1.0 to 1.0; an
// empty list means nothing was recorded.
struct RecordedAudio {
    std::vector<float> samples;
    std::uint32_t sample_rate = 0; // Hz
};

// One reading of the pointer, in pixels of the primary display from its
// top-left corner.
struct PointerSample {
    double x = 0.0;
    double y = 0.0;
    bool pressed = false; // the left button is down
};

class Clock {
public:
    virtual ~Clock() = default;
    // The time since the clock was made; never goes backwards.
    virtual Duration now() = 0;
};

class Recording {
public:
    // Destroying a recording without finish() stops it and releases the device.
    virtual ~Recording() = default;
    // The current loudness, 0.0 (silence) to 1.0.
    virtual float level() = 0;
    // Everything recorded since the start. Called at most once; the recording
    // is destroyed right after.
    virtual RecordedAudio finish() = 0;
};

class Microphone {
public:
    virtual ~Microphone() = default;
    virtual RequirementResult<std::unique_ptr<Recording>> start_recording() = 0;
};

class ScreenCapturer {
public:
    virtual ~ScreenCapturer() = default;
    // The primary display as it is now.
    virtual RequirementResult<Screenshot> capture() = 0;
    // True when a capture would include the helper's own windows, so the
    // session must hide the helper first.
    virtual bool shows_helper() = 0;
};

class PointerObserver {
public:
    virtual ~PointerObserver() = default;
    virtual RequirementResult<PointerSample> pointer() = 0;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // No Request means nothing usable was said.
    virtual Pending<RequirementResult<std::optional<Request>>> transcribe(RecordedAudio audio) = 0;
};

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    // Starts speaking `text`, replacing whatever was being spoken; returns at once.
    virtual void speak(std::string_view text) = 0;
    // Stops any speech without waiting.
    virtual void stop() = 0;
    virtual bool is_speaking() = 0;
};

class GuidanceConversation {
public:
    virtual ~GuidanceConversation() = default;
    virtual Pending<RequirementResult<Guidance>> request_guidance(GuidanceQuery query) = 0;
};

class GuidanceModel {
public:
    virtual ~GuidanceModel() = default;
    virtual std::unique_ptr<GuidanceConversation> start_conversation() = 0;
};

} // namespace mirtel::session
