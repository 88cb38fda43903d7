#pragma once

#include "mirtel/session/guidance_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirtel::session {

// What the helper is doing, for the user interface to draw.
namespace phase {
struct Idle {
    bool operator==(Idle const&) const = default;
};
struct Listening {
    std::vector<float> levels; // at most 20, oldest first

    bool operator==(Listening const&) const = default;
};
struct Transcribing {
    bool operator==(Transcribing const&) const = default;
};
struct Misheard {
    bool operator==(Misheard const&) const = default;
};
struct Thinking {
    std::string request;

    bool operator==(Thinking const&) const = default;
};
// The screen is about to be captured: the helper must not be visible.
struct Hidden {
    bool operator==(Hidden const&) const = default;
};
// A later look at the screen is under way; the helper may stay visible.
struct LookingAgain {
    bool operator==(LookingAgain const&) const = default;
};
struct ClickStep {
    session::ClickStep step;
    std::uint32_t step_number = 0;

    bool operator==(ClickStep const&) const = default;
};
struct ManualStep {
    session::ManualStep step;
    std::uint32_t step_number = 0;

    bool operator==(ManualStep const&) const = default;
};
struct Indication {
    session::Indication indication;

    bool operator==(Indication const&) const = default;
};
struct Done {
    std::optional<std::string> message; // as received from the guidance model

    bool operator==(Done const&) const = default;
};
struct CannotHelp {
    bool operator==(CannotHelp const&) const = default;
};
struct Problem {
    bool operator==(Problem const&) const = default;
};
} // namespace phase

using Phase = std::variant<phase::Idle, phase::Listening, phase::Transcribing, phase::Misheard, phase::Thinking,
                           phase::Hidden, phase::LookingAgain, phase::ClickStep, phase::ManualStep, phase::Indication,
                           phase::Done, phase::CannotHelp, phase::Problem>;

} // namespace mirtel::session
