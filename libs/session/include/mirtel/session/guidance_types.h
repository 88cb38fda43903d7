#pragma once

#include "mirtel/session/screen_rect.h"
#include "mirtel/session/screenshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The session's side of the guidance exchange. The alternatives of a tagged
// union live in a namespace named after it (guidance::Wait,
// query_reason::WaitOver), as everywhere in the session; the cloud's wire
// records of the same names are in mirtel::cloud_protocol.
namespace mirtel::session {

// The user's spoken request: never empty, never beginning or ending with
// white space.
struct Request {
    std::string text;

    // The text without Unicode White_Space at both ends; no request when
    // nothing is left.
    static std::optional<Request> parse(std::string_view text);

    bool operator==(Request const&) const = default;
};

// A place to click.
struct ClickStep {
    std::string instruction;           // what to do
    std::optional<std::string> detail; // what will happen, or why
    std::optional<std::string> target_label;
    ScreenRect target;     // screenshot pixels
    bool recovery = false; // repairs a wrong turn; not progress
    bool completes_request = false;

    bool operator==(ClickStep const&) const = default;
};

// A step with no place to click, confirmed by the user with Next.
struct ManualStep {
    std::string instruction;
    std::optional<std::string> detail;
    bool recovery = false;
    bool completes_request = false;

    bool operator==(ManualStep const&) const = default;
};

// The helper points at something without asking for a click.
struct Indication {
    std::string text;
    std::optional<std::string> detail;
    ScreenRect target;

    bool operator==(Indication const&) const = default;
};

using Step = std::variant<ClickStep, ManualStep>;

namespace guidance {
struct Wait {
    bool operator==(Wait const&) const = default;
};
struct Done {
    std::optional<std::string> message;
    bool announce = false;

    bool operator==(Done const&) const = default;
};
struct CannotHelp {
    bool operator==(CannotHelp const&) const = default;
};
} // namespace guidance

// The answer to one question.
using Guidance = std::variant<Step, Indication, guidance::Wait, guidance::Done, guidance::CannotHelp>;

enum class StepOutcome : std::uint8_t {
    ClickedInsideTarget = 0,
    ClickedOutsideTarget = 1,
    PressedNext = 2,
};

// A step that was shown, and what came of it.
struct GivenStep {
    Step step;
    StepOutcome outcome;

    bool operator==(GivenStep const&) const = default;
};

namespace query_reason {
// The first question of a session.
struct Request {
    std::string request;
    std::string computer_notes; // as read at start-up; possibly empty

    bool operator==(Request const&) const = default;
};
// The wait asked for by a Wait answer is over.
struct WaitOver {
    bool operator==(WaitOver const&) const = default;
};
} // namespace query_reason

// Why the session asks: the request, the outcome of the last step, or the
// end of a wait.
using QueryReason = std::variant<query_reason::Request, StepOutcome, query_reason::WaitOver>;

// One question: the reason and the screen as it is now (for the first
// question, as it was when the user asked).
struct GuidanceQuery {
    QueryReason reason;
    Screenshot screenshot;
};

} // namespace mirtel::session
