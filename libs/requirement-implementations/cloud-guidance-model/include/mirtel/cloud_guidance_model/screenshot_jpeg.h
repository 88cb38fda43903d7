#pragma once

#include "mirtel/session/screenshot.h"
#include "mirtel/support/result.h"

#include <string>

namespace mirtel::cloud_guidance_model {

// The screenshot as the guidance service gets it: scaled down to one pixel
// per point of the display and to at most 1920 pixels on its longer side
// (never enlarged), the alpha channel dropped (not blended), JPEG quality 80.
// The JPEG bytes, or why there are none.
support::Result<std::string> screenshot_jpeg(session::Screenshot const& screenshot);

} // namespace mirtel::cloud_guidance_model
