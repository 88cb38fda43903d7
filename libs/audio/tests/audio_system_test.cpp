/*
 * Checks the sample format table and the silence written for signed, unsigned and floating-point
 * formats, including buffers that end inside a sample.
 */
#include "mirtel/audio/audio_system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

namespace mirtel::audio {
namespace {

TEST(SampleFormat, NamesAndSizes) {
    struct Case {
        SampleFormat format;
        std::string_view name;
        std::size_t size;
    };
    for (Case const& c : std::vector<Case>{{SampleFormat::I16, "I16", 2},
                                           {SampleFormat::U16, "U16", 2},
                                           {SampleFormat::I24, "I24", 3},
                                           {SampleFormat::I32, "I32", 4},
                                           {SampleFormat::F32, "F32", 4},
                                           {SampleFormat::F64, "F64", 8}}) {
        EXPECT_EQ(sample_format_name(c.format), c.name);
        EXPECT_EQ(sample_size(c.format), c.size) << c.name;
    }
}

// Starts from 0xAA, which is neither of the bytes that silence is made of (0 and 0x80), so a byte
// left untouched shows in the result.
std::vector<unsigned> silenced_bytes(SampleFormat format, std::size_t size) {
    std::vector<std::byte> buffer(size, std::byte{0xAA});
    fill_with_silence(buffer, format);
    std::vector<unsigned> bytes;
    for (std::byte const byte : buffer)
        bytes.push_back(std::to_integer<unsigned>(byte));
    return bytes;
}

TEST(FillWithSilence, WritesTheMiddleOfUnsignedRangesAndLeavesAPartialSample) {
    // Nine bytes hold 9 / 4 = 2 whole samples, so 8 bytes are cleared and the ninth stays.
    EXPECT_EQ(silenced_bytes(SampleFormat::F32, 9), (std::vector<unsigned>{0, 0, 0, 0, 0, 0, 0, 0, 0xAA}));
    EXPECT_EQ(silenced_bytes(SampleFormat::I16, 4), (std::vector<unsigned>{0, 0, 0, 0}));
    // Two whole samples: the high bytes, at 1 and 3, get 0x80, and the odd fifth byte stays.
    EXPECT_EQ(silenced_bytes(SampleFormat::U16, 5), (std::vector<unsigned>{0, 0x80, 0, 0x80, 0xAA}));
    EXPECT_EQ(silenced_bytes(SampleFormat::U8, 2), (std::vector<unsigned>{0x80, 0x80}));
}

} // namespace
} // namespace mirtel::audio
