#pragma once

#include "mirtel/configuration/language.h"
#include "mirtel/session/state.h"

#include <optional>
#include <span>
#include <string_view>

namespace mirtel::ui_host::tools {

// The names of the phases the helper shows, each with a sample state: what
// the screenshots, the pixel tests and the frame benchmark show.
std::span<std::string_view const> sample_phases();

// The state of a phase by its name, with what the guidance service might say
// in `language`; none for an unknown name.
std::optional<session::State> sample_state(std::string_view name, configuration::Language language);

} // namespace mirtel::ui_host::tools
