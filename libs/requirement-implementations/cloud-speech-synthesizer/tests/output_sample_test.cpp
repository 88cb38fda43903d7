/*
 * Runs one table of floats through the 16-bit signed, 16-bit unsigned and 32-bit conversions, with
 * values at full scale, beyond it, close to zero and not a number, and checks that a float output
 * passes its value through.
 */
#include "output_sample.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace mirtel::cloud_speech_synthesizer {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(OutputSample, ConvertsToEachFormatTruncatingAndSaturating) {
    struct Case {
        float value;
        std::int16_t i16;
        std::uint16_t u16;
        std::int32_t i32;
    };
    // 0.5 becomes 0.5 * 32768 = 16384, and the unsigned format adds its midpoint 0x8000 to give
    // 0xC000. 1.0 would give 32768, one more than fits, so it stops at 32767.
    for (Case const& c : std::vector<Case>{
             {0.0f, 0, 0x8000, 0},
             {1.0f, 32767, 0xFFFF, 2147483647},
             {-1.0f, -32768, 0x0000, -2147483647 - 1},
             {0.5f, 16384, 0xC000, 1073741824},
             {2.0f, 32767, 0xFFFF, 2147483647},
             {-3.0f, -32768, 0x0000, -2147483647 - 1},
             {0.00002f, 0, 0x8000, 42949}, // 0.655… and 42949.67… truncated
             {-0.00002f, 0, 0x8000, -42949},
             {nan, 0, 0x8000, 0},
         }) {
        EXPECT_EQ(i16_output_sample(c.value), c.i16) << c.value;
        EXPECT_EQ(u16_output_sample(c.value), c.u16) << c.value;
        EXPECT_EQ(i32_output_sample(c.value), c.i32) << c.value;
    }
    EXPECT_EQ(f32_output_sample(-0.25f), -0.25f);
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
