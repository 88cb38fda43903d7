/*
 * Turns a screenshot into a JPEG of at most 1920 pixels a side. The pixel buffer is checked first,
 * then jpeg_size picks the output size, which decides the path: an unchanged size goes to
 * libturbojpeg in one call, a reduced one through ParallelResize and the row encoder, which work
 * on one shared buffer at the same time. Failures on either path come back as error text.
 */
#include "mirtel/cloud_guidance_model/screenshot_jpeg.h"

#include "libjpeg_row_encoder.h"
#include "triangle_resize.h"

#include "mirtel/support/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <turbojpeg.h>

namespace mirtel::cloud_guidance_model {

namespace {

constexpr double longest_jpeg_side = 1920.0;
// Must equal the constant of the same name in libjpeg_row_encoder.cpp, or quality would depend on
// whether a screenshot needed scaling.
constexpr int jpeg_quality = 80;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(ImageSize const&) const = default;
};

// Takes the smaller of two factors: 3840 × 2160 at scale 1.5 would become 2560 × 1440, so the side
// limit wins with 0.5 and gives 1920 × 1080.
ImageSize jpeg_size(session::Screenshot const& screenshot) {
    double factor = 1.0 / screenshot.scale_factor;
    double const fitting_factor = longest_jpeg_side / std::max(screenshot.width, screenshot.height);
    // A scale factor of 0 gives infinity, which the comparison replaces; NaN compares false with
    // everything and needs its own test.
    if (std::isnan(factor) || fitting_factor < factor)
        factor = fitting_factor;
    if (!(factor < 1.0))
        factor = 1.0;
    auto scaled = [&](std::uint32_t side) {
        // A thin side can round to nothing, and the resize needs at least 1: 4000 × 1 has factor
        // 0.48 and becomes 1920 × 1.
        return std::max<std::uint32_t>(1, support::round_saturating<std::uint32_t>(side * factor));
    };
    return {scaled(screenshot.width), scaled(screenshot.height)};
}

std::string encoding_failure(char const* encoder_error) {
    return std::string("the screenshot cannot be encoded: ") + encoder_error;
}

// `pixels` holds rows of size.width pixels in `pixel_format`, without padding.
support::Result<std::string> encode_jpeg(std::uint8_t const* pixels, ImageSize size, TJPF pixel_format) {
    std::unique_ptr<void, decltype(&tjDestroy)> const compressor(tjInitCompress(), tjDestroy);
    if (!compressor)
        return std::unexpected(encoding_failure(tjGetErrorStr2(nullptr)));
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_size = 0;
    int const result =
        tjCompress2(compressor.get(), pixels, static_cast<int>(size.width), 0, static_cast<int>(size.height),
                    pixel_format, &jpeg, &jpeg_size, TJSAMP_420, jpeg_quality, 0);
    // Takes ownership before the result is looked at, so that a buffer allocated by a failed call
    // is freed too.
    std::unique_ptr<unsigned char, decltype(&tjFree)> const owned_jpeg(jpeg, tjFree);
    if (result != 0)
        return std::unexpected(encoding_failure(tjGetErrorStr2(compressor.get())));
    return std::string(reinterpret_cast<char const*>(jpeg), jpeg_size);
}

} // namespace

support::Result<std::string> screenshot_jpeg(session::Screenshot const& screenshot) {
    std::uint64_t pixel_bytes = 0;
    std::size_t const available_bytes = screenshot.pixels ? screenshot.pixels->size() : 0;
    // Only the product with the height can overflow: a 32-bit width times 4 always fits in 64
    // bits.
    if (__builtin_mul_overflow(std::uint64_t{screenshot.width} * 4, screenshot.height, &pixel_bytes) ||
        pixel_bytes > available_bytes)
        return std::unexpected("the screenshot has fewer pixels than its size");
    if (screenshot.width == 0 || screenshot.height == 0)
        return std::unexpected("the screenshot has a width or height of 0");

    // The pixels cannot be null here: a null buffer counts as 0 bytes, and with both sides nonzero
    // the check above has already returned.
    ScreenImage const image{screenshot.pixels->data(), screenshot.width, screenshot.height};
    bool const server_order = screenshot.order == session::PixelOrder::Bgrx;
    ImageSize const size = jpeg_size(screenshot);
    // Most screens need no scaling at all: the encoder then reads the
    // screenshot in place, in either order, and skips the fourth bytes itself.
    if (size == ImageSize{image.width, image.height})
        return encode_jpeg(image.pixels, size, server_order ? TJPF_BGRX : TJPF_RGBX);
    // The encoder takes the scaled rows in order while the resize's helper
    // threads are still making the later ones. The resize keeps the
    // channels in the screenshot's order, which the encoder is told.
    auto const rgb = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{size.width} * size.height * 3);
    // Declared after `rgb` so that it is destroyed first: its helper threads are joined before the
    // buffer they write to is freed, also when encoding fails early.
    ParallelResize resize(image, size.width, size.height, rgb.get());
    support::Result<std::string> jpeg =
        encode_rgb_rows(rgb.get(), size.width, size.height, server_order ? ChannelOrder::Bgr : ChannelOrder::Rgb,
                        [&](std::uint32_t row) { return resize.rows_made_from(row); });
    if (!jpeg)
        return std::unexpected(encoding_failure(jpeg.error().c_str()));
    return jpeg;
}

} // namespace mirtel::cloud_guidance_model
