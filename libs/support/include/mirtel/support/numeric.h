#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace mirtel::support {

// Converts a floating-point value to a whole number the way every size, sample
// and coordinate conversion does: halves rounded away from zero, NaN giving 0,
// and values beyond the target type's range giving its minimum or maximum.
template <std::integral T>
T round_saturating(double value) {
    if (std::isnan(value))
        return 0;
    double const rounded = std::round(value);
    // 2^digits is the first value above T's maximum; it is exact as a double.
    double const above_max = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (rounded >= above_max)
        return std::numeric_limits<T>::max();
    double const min = std::is_signed_v<T> ? -above_max : 0.0;
    if (rounded <= min)
        return std::numeric_limits<T>::min();
    return static_cast<T>(rounded);
}

} // namespace mirtel::support
