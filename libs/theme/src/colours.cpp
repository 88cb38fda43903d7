/*
 * Scales premultiplied colours and converts them to packed straight alpha, channel by channel,
 * through two helpers that hold the rounding and the limits.
 */
#include "mirtel/theme/colours.h"

#include <algorithm>

namespace mirtel::theme {

namespace {

std::uint8_t scaled_channel(std::uint8_t channel, float a) {
    float const value = static_cast<float>(channel) * a + 0.5f;
    // NaN fails both comparisons and ends at 0.
    if (!(value > 0.0f))
        return 0;
    // The limit comes before the cast, because converting a float too large for the byte is
    // undefined.
    return static_cast<std::uint8_t>(std::min(value, 255.0f));
}

std::uint32_t unpremultiplied(std::uint8_t channel, std::uint8_t alpha) {
    // Half the alpha is added to round to nearest. The alpha must not be 0; straight_alpha()
    // returns before that case.
    unsigned const value = (static_cast<unsigned>(channel) * 255u + alpha / 2u) / alpha;
    return std::min(value, 255u);
}

} // namespace

Colour scaled(Colour colour, float a) {
    return {scaled_channel(colour.r, a), scaled_channel(colour.g, a), scaled_channel(colour.b, a),
            scaled_channel(colour.a, a)};
}

std::uint32_t straight_alpha(Colour colour) {
    if (colour.a == 0)
        return 0;
    return unpremultiplied(colour.r, colour.a) | unpremultiplied(colour.g, colour.a) << 8 |
           unpremultiplied(colour.b, colour.a) << 16 | std::uint32_t{colour.a} << 24;
}

} // namespace mirtel::theme
