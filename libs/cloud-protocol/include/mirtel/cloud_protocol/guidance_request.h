#pragma once

#include "mirtel/cloud_protocol/language.h"
#include "mirtel/cloud_protocol/platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

// The question side of a guidance exchange: the body of POST /v1/guidance.
// Only ever written. Names shared with the session's guidance types are
// always used as cloud_protocol::GuidanceQuery and so on.
namespace mirtel::cloud_protocol {

// What came of the step the user was shown.
enum class StepOutcome : std::uint8_t {
    ClickedInsideTarget = 0,  // "clicked_inside_target"
    ClickedOutsideTarget = 1, // "clicked_outside_target": elsewhere, not on the helper's panel
    PressedNext = 2,          // "pressed_next"
};

namespace query_reason {
// The first question of a conversation.
struct Request {
    std::string request;        // as transcribed
    std::string computer_notes; // the whole notes text; empty when there are none

    bool operator==(Request const&) const = default;
};
// The pause a "wait" answer asked for is over.
struct WaitOver {
    bool operator==(WaitOver const&) const = default;
};
} // namespace query_reason

// Why the helper asks now; written with "kind" "request", "step_outcome" (the
// outcome under "outcome") or "wait_over".
using QueryReason = std::variant<query_reason::Request, StepOutcome, query_reason::WaitOver>;

struct Screenshot {
    std::string jpeg_base64; // standard base64 with padding, no line breaks
    std::uint32_t width = 0; // of the captured screenshot, not of the JPEG
    std::uint32_t height = 0;
    double scale_factor = 1.0; // the captured display's pixels per point

    bool operator==(Screenshot const&) const = default;
};

struct GuidanceQuery {
    QueryReason reason;
    Screenshot screenshot;

    bool operator==(GuidanceQuery const&) const = default;
};

// A conversation's identifier: the 16 bytes of a UUID, in text order.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(Uuid const&) const = default;
};

// The 36-character form: lower-case hexadecimal digits in groups of 8, 4, 4,
// 4 and 12 joined by "-".
std::string uuid_text(Uuid const& uuid);

struct GuidanceRequest {
    Uuid conversation_id;
    Language language = Language::English;
    Platform platform = Platform::Macos;
    GuidanceQuery query;

    bool operator==(GuidanceRequest const&) const = default;
};

// The request body, every key written in the record's order.
std::string write_record(GuidanceRequest const& request);

} // namespace mirtel::cloud_protocol
