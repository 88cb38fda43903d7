/*
 * Translates between the session's guidance types and the wire records. On the way out,
 * guidance_request encodes the screenshot and wire_reason converts the reason. On the way back,
 * session_guidance visits the answer with SessionGuidance, which hands steps on to SessionStep,
 * and both send target rectangles through screen_rect. A failure in either direction is returned
 * as a RequirementError, and no state is kept between calls.
 */
#include "guidance_mapping.h"

#include "mirtel/cloud_guidance_model/screenshot_jpeg.h"

#include "mirtel/support/base64.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace mirtel::cloud_guidance_model {

namespace {

namespace wire = cloud_protocol;

// WireReason casts outcomes by number, so the two enums must agree value by value. An outcome
// added to them needs an assertion of its own here, or a mismatch would compile and send the wrong
// outcome.
static_assert(static_cast<std::uint8_t>(session::StepOutcome::ClickedInsideTarget) ==
              static_cast<std::uint8_t>(wire::StepOutcome::ClickedInsideTarget));
static_assert(static_cast<std::uint8_t>(session::StepOutcome::ClickedOutsideTarget) ==
              static_cast<std::uint8_t>(wire::StepOutcome::ClickedOutsideTarget));
static_assert(static_cast<std::uint8_t>(session::StepOutcome::PressedNext) ==
              static_cast<std::uint8_t>(wire::StepOutcome::PressedNext));

// Has one overload for each alternative of the session's reason; std::visit does not compile if an
// alternative has no match. The texts are copied, as the query is const.
struct WireReason {
    wire::QueryReason operator()(session::query_reason::Request const& request) const {
        return wire::query_reason::Request{request.request, request.computer_notes};
    }
    wire::QueryReason operator()(session::StepOutcome outcome) const {
        return static_cast<wire::StepOutcome>(static_cast<std::uint8_t>(outcome));
    }
    wire::QueryReason operator()(session::query_reason::WaitOver) const { return wire::query_reason::WaitOver{}; }
};

using GuidanceResult = session::RequirementResult<session::Guidance>;

// The wire takes any JSON number. A target that is not a number, or so far
// out that the overlay's arithmetic on it overflows, would leave the helper
// without a place to stand (and redrawing for ever): no screen is a million
// pixels across.
constexpr double largest_coordinate = 1'000'000.0;

// Passes a rectangle on unchanged or refuses it whole; nothing is clamped.
session::RequirementResult<session::ScreenRect> screen_rect(wire::PixelRect const& rect) {
    for (double const value : {rect.x, rect.y, rect.width, rect.height})
        if (!(std::abs(value) <= largest_coordinate))
            return std::unexpected(
                session::RequirementError{"the guidance model: a target rectangle that is not a number or lies "
                                          "beyond a million pixels"});
    return session::ScreenRect{rect.x, rect.y, rect.width, rect.height};
}

// Takes steps by non-const reference so that their strings can be moved out. The step is left
// emptied, which is fine only because session_guidance owns the answer.
struct SessionStep {
    GuidanceResult operator()(wire::ClickStep& step) const {
        // The target is checked before any string is moved, and a bad one returns the error from
        // here.
        session::ScreenRect const target = MIRTEL_TRY(screen_rect(step.target));
        return session::Step{session::ClickStep{.instruction = std::move(step.instruction),
                                                .detail = std::move(step.detail),
                                                .target_label = std::move(step.target_label),
                                                .target = target,
                                                .recovery = step.recovery,
                                                .completes_request = step.completes_request}};
    }
    // A manual step has no target, so this conversion has nothing to refuse.
    GuidanceResult operator()(wire::ManualStep& step) const {
        return session::Step{session::ManualStep{.instruction = std::move(step.instruction),
                                                 .detail = std::move(step.detail),
                                                 .recovery = step.recovery,
                                                 .completes_request = step.completes_request}};
    }
};

// Each overload returns GuidanceResult, even those that cannot fail, because std::visit needs one
// return type for all alternatives. A step is a variant within the variant and takes a second
// visit.
struct SessionGuidance {
    GuidanceResult operator()(wire::Step& step) const { return std::visit(SessionStep{}, step); }
    GuidanceResult operator()(wire::Indication& indication) const {
        session::ScreenRect const target = MIRTEL_TRY(screen_rect(indication.target));
        return session::Indication{
            .text = std::move(indication.text), .detail = std::move(indication.detail), .target = target};
    }
    GuidanceResult operator()(wire::guidance::Wait) const { return session::guidance::Wait{}; }
    GuidanceResult operator()(wire::guidance::Done& done) const {
        return session::guidance::Done{.message = std::move(done.message), .announce = done.announce};
    }
    GuidanceResult operator()(wire::guidance::CannotHelp) const { return session::guidance::CannotHelp{}; }
};

} // namespace

cloud_protocol::QueryReason wire_reason(session::QueryReason const& reason) {
    return std::visit(WireReason{}, reason);
}

session::RequirementResult<cloud_protocol::GuidanceRequest> guidance_request(ConversationFields const& conversation,
                                                                             session::GuidanceQuery const& query) {
    // Encoding comes first because it is the one part that can fail; after it the request is
    // simply filled in.
    support::Result<std::string> const jpeg = screenshot_jpeg(query.screenshot);
    if (!jpeg)
        return std::unexpected(session::RequirementError{jpeg.error()});
    session::Screenshot const& screenshot = query.screenshot;
    // Width, height and scale describe the screenshot before scaling. One of 3024 × 1964 at scale
    // 2 is sent as a 1512 × 982 JPEG, yet the request still says 3024, 1964 and 2.
    return cloud_protocol::GuidanceRequest{
        .conversation_id = conversation.id,
        .language = conversation.language,
        .platform = conversation.platform,
        .query = {.reason = wire_reason(query.reason),
                  .screenshot = {.jpeg_base64 = support::base64_encode(*jpeg),
                                 .width = screenshot.width,
                                 .height = screenshot.height,
                                 .scale_factor = screenshot.scale_factor}},
    };
}

session::RequirementResult<session::Guidance> session_guidance(cloud_protocol::Guidance answer) {
    // The answer is visited as an lvalue on purpose: with std::move the alternatives would be
    // rvalues, which do not bind to the non-const references SessionGuidance takes.
    return std::visit(SessionGuidance{}, answer);
}

} // namespace mirtel::cloud_guidance_model
