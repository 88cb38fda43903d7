#pragma once

#include "mirtel/cloud_protocol/json_reader.h"

#include <optional>
#include <string>
#include <variant>

// The answer side of a guidance exchange: the body that POST /v1/guidance
// answers with. Only ever read. Names shared with the session's guidance
// types are always used as cloud_protocol::Guidance and so on.
namespace mirtel::cloud_protocol {

// A rectangle in pixels of the screenshot the request carried (not of the
// JPEG), from its top-left corner.
struct PixelRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(PixelRect const&) const = default;
};

// A step done by one click on a target.
struct ClickStep {
    std::string instruction;
    std::optional<std::string> detail;
    PixelRect target;
    std::optional<std::string> target_label;
    bool recovery = false;          // does not count towards the completed steps
    bool completes_request = false; // a click inside the target ends the session

    bool operator==(ClickStep const&) const = default;
};

// A step the user carries out by other means and confirms with Next.
struct ManualStep {
    std::string instruction;
    std::optional<std::string> detail;
    bool recovery = false;
    bool completes_request = false;

    bool operator==(ManualStep const&) const = default;
};

// A place on the screen to point at, with no step.
struct Indication {
    std::string text;
    std::optional<std::string> detail;
    PixelRect target;

    bool operator==(Indication const&) const = default;
};

// "kind" "click" or "manual", beside the step's own keys.
using Step = std::variant<ClickStep, ManualStep>;

namespace guidance {
// Nothing to do yet: look again after a pause.
struct Wait {
    bool operator==(Wait const&) const = default;
};
// The request is fulfilled; `announce` false sends the helper back to idle at once.
struct Done {
    std::optional<std::string> message;
    bool announce = false;

    bool operator==(Done const&) const = default;
};
struct CannotHelp {
    bool operator==(CannotHelp const&) const = default;
};
} // namespace guidance

// "kind" "step" (the step as an object under "step"), "indication" (with
// the indication's keys beside "kind"), "wait", "done" or "cannot_help".
using Guidance = std::variant<Step, Indication, guidance::Wait, guidance::Done, guidance::CannotHelp>;

template <>
support::Result<Guidance> read_record<Guidance>(std::string_view json_text);

} // namespace mirtel::cloud_protocol
