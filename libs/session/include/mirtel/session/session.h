#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/session/activity.h"
#include "mirtel/session/command.h"
#include "mirtel/session/duration.h"
#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/session/screen_rect.h"
#include "mirtel/session/session_record.h"
#include "mirtel/session/state.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirtel::session {

// The requirement objects a session drives, each owned. Built on the main
// thread by start-up or the demonstration, then moved into the Session.
struct Requirements {
    std::unique_ptr<GuidanceModel> guidance_model;
    std::unique_ptr<Microphone> microphone;
    std::unique_ptr<SpeechRecognizer> speech_recognizer;
    std::unique_ptr<SpeechSynthesizer> speech_synthesizer; // null when reading aloud is off
    std::unique_ptr<ScreenCapturer> screen_capturer;
    std::unique_ptr<PointerObserver> pointer_observer;
    std::unique_ptr<Clock> clock;
};

// The helper's state machine: the requirements, what the current request has
// produced, and the one activity under way. Lives on the session thread,
// which alone touches it and its requirement objects.
struct Session {
    Session(Requirements requirements, std::string computer_notes, configuration::Language language);

    Requirements requirements;
    std::string computer_notes; // sent with each new request; possibly empty
    SessionRecord record;
    Activity activity = activity::Idle{};
    // The area the helper's panel and mascot cover; replaced by every
    // HelperFrame command, never cleared.
    std::optional<ScreenRect> helper_frame;
    configuration::Language language;

    // What the user interface draws for the current activity, and whether
    // the helper is speaking.
    State state();

    // Hands the command, then the tick, to the current activity. While one
    // runs the activity is taken out and the session holds Idle in its place.
    void handle(Command const& command);
    void advance();

    // The requirements as the transitions use them: speaking and stopping do
    // nothing without a synthesizer.
    Duration now();
    void speak(std::string_view text);
    void stop_speech();
};

// What a command does to the activity; the activity is consumed and the next
// one returned.
Activity handle(Activity activity, Command const& command, Session& session);

// One tick of the activity.
Activity advance(Activity activity, Session& session);

} // namespace mirtel::session
