#pragma once

#include "mirtel/session/phase.h"

#include <cstdint>

namespace mirtel::session {

enum class SpeechState : std::uint8_t {
    Off = 0,    // no synthesizer: reading aloud is switched off
    Silent = 1, // a synthesizer exists and is not speaking
    Speaking = 2,
};

// What the session publishes and the user interface draws. A plain value:
// copies are deep. Equality is member by member, numbers by numeric equality
// (a NaN level is never equal, 0.0 equals -0.0), so only real changes are
// published.
struct State {
    Phase phase;
    SpeechState speech = SpeechState::Off;

    bool operator==(State const&) const = default;
};

} // namespace mirtel::session
