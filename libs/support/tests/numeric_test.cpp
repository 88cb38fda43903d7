/*
 * Checks that converting a double to an integer type rounds to the nearest value, takes halves
 * away from zero and clamps what lies outside the type's range to the nearer end. A table drives
 * the signed sixteen-bit cases, while the unsigned and 64-bit types are checked one by one around
 * their limits. NaN is expected to become 0.
 */
#include "mirtel/support/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace mirtel::support {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RoundSaturating, SignedSixteenBit) {
    struct Case {
        double value;
        std::int16_t expected;
    };
    Case const cases[] = {
        {0.0, 0},           {0.4999, 0},        {0.5, 1},         {-0.5, -1},        {1.5, 2},
        {2.5, 3},           {-2.5, -3},         {32766.6, 32767}, {32767.5, 32767},  {1e9, 32767},
        {-32768.4, -32768}, {-32768.5, -32768}, {-1e9, -32768},   {infinity, 32767}, {-infinity, -32768},
        {nan, 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(round_saturating<std::int16_t>(c.value), c.expected) << c.value;
}

TEST(RoundSaturating, UnsignedAndWideTypes) {
    EXPECT_EQ(round_saturating<std::uint32_t>(-0.4), 0u);
    EXPECT_EQ(round_saturating<std::uint32_t>(-0.5), 0u);
    EXPECT_EQ(round_saturating<std::uint32_t>(-7.0), 0u);
    // The value is exact in a double, and its half rounds up to 4294967295, the largest uint32_t,
    // so this result comes from rounding and not from clamping.
    EXPECT_EQ(round_saturating<std::uint32_t>(4294967294.5), 4294967295u);
    EXPECT_EQ(round_saturating<std::uint32_t>(4294967296.0), 4294967295u);
    EXPECT_EQ(round_saturating<std::uint32_t>(nan), 0u);
    EXPECT_EQ(round_saturating<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(round_saturating<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
    // -2^63 has an exact double and is itself in range, whereas -9.3e18 above lies below it and
    // has to be clamped.
    EXPECT_EQ(round_saturating<std::int64_t>(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(round_saturating<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(round_saturating<std::uint8_t>(255.49), 255);
    EXPECT_EQ(round_saturating<std::uint8_t>(-infinity), 0);
}

} // namespace
} // namespace mirtel::support
