#pragma once

#include "mirtel/support/result.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mirtel::cloud_guidance_model {

// Gives, once row `row` is ready, the end of the run of ready rows from it.
using RowsReady = std::function<std::uint32_t(std::uint32_t row)>;

// The order of the three channels of each pixel of the rows to encode.
enum class ChannelOrder {
    Rgb,
    Bgr,
};

// Encodes `rgb` (rows of width × 3 bytes, top to bottom, each pixel's
// channels in `order`) as JPEG quality 80 with 4:2:0 chroma, row by row as
// `rows_ready` hands the rows over, so that encoding can start before the
// image is complete. The bytes are those of libturbojpeg's tjCompress2 with
// the same quality, subsampling and no flags, and the same for either order
// of the same picture. The encoder's message when it fails.
support::Result<std::string> encode_rgb_rows(std::uint8_t const* rgb, std::uint32_t width, std::uint32_t height,
                                             ChannelOrder order, RowsReady const& rows_ready);

} // namespace mirtel::cloud_guidance_model
