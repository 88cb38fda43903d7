#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <functional>

namespace mirtel::x11_screen_capturer {

// Reads an image band by band on the calling thread while a helper thread
// converts each band as soon as it has been read; once every band is read,
// the calling thread helps converting what is left. Reading (by the X
// server) and converting then overlap instead of following each other.
// `read(band)` runs for bands 0, 1, ... in order and stops at the first
// failure, which is given back; `convert(band)` runs once for each band read
// (on either thread), never for a band that was not read. Without a helper
// thread, everything runs on the calling thread.
support::Result<void> read_and_convert_in_bands(std::size_t band_count,
                                                std::function<support::Result<void>(std::size_t)> const& read,
                                                std::function<void(std::size_t)> const& convert);

} // namespace mirtel::x11_screen_capturer
