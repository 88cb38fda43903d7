#pragma once

#include "mirtel/session/phase.h"

#include <string>
#include <variant>

namespace mirtel::session::fakes {

// The name of a phase, with the step number of a shown step, so that a run
// of phases reads as a list of words.
inline std::string phase_name(Phase const& phase) {
    static constexpr char const* names[] = {"Idle",   "Listening",    "Transcribing", "Misheard",   "Thinking",
                                            "Hidden", "LookingAgain", "ClickStep",    "ManualStep", "Indication",
                                            "Done",   "CannotHelp",   "Problem"};
    std::string name = names[phase.index()];
    if (auto const* click = std::get_if<phase::ClickStep>(&phase))
        name.append(" ").append(std::to_string(click->step_number));
    if (auto const* manual = std::get_if<phase::ManualStep>(&phase))
        name.append(" ").append(std::to_string(manual->step_number));
    return name;
}

} // namespace mirtel::session::fakes
