#pragma once

#include "mirtel/cloud_guidance_model/cloud_guidance_model.h"
#include "mirtel/cloud_protocol/guidance.h"
#include "mirtel/cloud_protocol/guidance_request.h"
#include "mirtel/cloud_protocol/language.h"
#include "mirtel/cloud_protocol/platform.h"
#include "mirtel/session/guidance_types.h"
#include "mirtel/session/requirement_interfaces.h"

// The session's guidance types to the wire records and back, one to one:
// nothing is trimmed or clamped here, and only target rectangles are checked.
namespace mirtel::cloud_guidance_model {

cloud_protocol::QueryReason wire_reason(session::QueryReason const& reason);

// The body of one question: the conversation's fields, the reason, and the
// screenshot as a base64 JPEG beside the screenshot's own size and scale
// (not the JPEG's). When the screenshot cannot be made a JPEG, the reason is
// the error, as screenshot_jpeg gives it.
session::RequirementResult<cloud_protocol::GuidanceRequest> guidance_request(ConversationFields const& conversation,
                                                                             session::GuidanceQuery const& query);

// The service's answer as the session's Guidance. Rectangles are taken as
// they come, unless one of their values is not a number or lies beyond a
// million pixels: such an answer is an error.
session::RequirementResult<session::Guidance> session_guidance(cloud_protocol::Guidance answer);

} // namespace mirtel::cloud_guidance_model
