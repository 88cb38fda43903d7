#pragma once

#include "mirtel/session/duration.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/pending.h"
#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/session/screen_thumbnail.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirtel::session {

// What Retry does after a problem.
namespace retry {
// Look at the screen again; `again` is the flag of the look that failed.
struct Look {
    bool again = false;
};
// Record the request again.
struct Listen {};
} // namespace retry

using Retry = std::variant<retry::Look, retry::Listen>;

// Where the left button went down, in pixels of the primary display.
struct PressPosition {
    double x = 0.0;
    double y = 0.0;
};

// What the session is doing right now. An activity is consumed by handle()
// and advance(), which return the next one; destroying an activity releases
// what it owns (a Listening stops its recording, a Pending is abandoned).
namespace activity {
struct Idle {};

struct Listening {
    std::unique_ptr<Recording> recording;
    std::vector<float> levels; // the last 20 at most, oldest first
    Duration started{};
};

struct Transcribing {
    Pending<RequirementResult<std::optional<Request>>> pending;
};

struct Misheard {};

struct AwaitingGuidance {
    Pending<RequirementResult<Guidance>> pending;
    bool again = false; // false for the first question of the request
};

// In the shown-step activities `last_pressed` is absent until the first
// pointer sample after the step was shown, then the button state of the
// previous sample; `press` is the position of a press whose release has not
// been seen yet.
struct ClickStepActivity {
    std::optional<PressPosition> press;
    std::optional<bool> last_pressed;
    ClickStep step;
    Duration shown_at{};
    std::uint32_t step_number = 0;
};

struct ManualStepActivity {
    ManualStep step;
    std::uint32_t step_number = 0;
};

struct IndicationActivity {
    std::optional<PressPosition> press;
    std::optional<bool> last_pressed;
    Indication indication;
};

// The helper is hidden; the screen is captured when the deadline passes.
struct WaitingToLook {
    Duration deadline{};
    bool again = false;
};

// Watching the screen until it settles after a step.
struct Checking {
    std::optional<ScreenThumbnail> previous;
    Duration started{};
    Duration next_check{};
};

// The pause a Wait answer asked for.
struct WaitingAfterWait {
    Duration deadline{};
};

// A done answer being shown.
struct Finished {
    std::optional<std::string> message;
    Duration shown_at{};
};

struct CannotHelp {};

struct Problem {
    Retry retry;
};
} // namespace activity

using Activity = std::variant<activity::Idle, activity::Listening, activity::Transcribing, activity::Misheard,
                              activity::AwaitingGuidance, activity::ClickStepActivity, activity::ManualStepActivity,
                              activity::IndicationActivity, activity::WaitingToLook, activity::Checking,
                              activity::WaitingAfterWait, activity::Finished, activity::CannotHelp, activity::Problem>;

} // namespace mirtel::session
