#pragma once

#include "mirtel/primary_display/primary_display.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/session/screenshot.h"
#include "mirtel/session/session.h"
#include "mirtel/support/result.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace mirtel::app {

// Makes the real pointer observer for the primary display (its scale factor:
// X11's is always 1, and its observer finds where the display lies at every
// reading).
using MakePointerObserver =
    std::function<std::unique_ptr<session::PointerObserver>(primary_display::PrimaryDisplay const& display)>;

// The requirements of the demonstration: a scripted session in which the
// user is heard asking, in Italian, to scan a document, and the helper walks
// through four answers on a plain coloured screen, ten times over. Only the
// pointer and the display are real. The only failure is the display's, whose
// text is passed on as it is.
session::RequirementResult<session::Requirements>
demo_requirements(support::Result<primary_display::PrimaryDisplay> display,
                  MakePointerObserver const& make_pointer_observer);

// The parts of the script, by themselves.
inline constexpr std::string_view demo_request_text = "Voglio scansionare un documento";
// Half a second of near silence, then a lively curve.
std::vector<float> demo_levels();
// The four answers to one request on a display of `width` × `height` pixels.
std::vector<session::Guidance> demo_answers(double width, double height);
// The whole display in one colour.
session::Screenshot demo_screenshot(primary_display::PrimaryDisplay const& display);

} // namespace mirtel::app
