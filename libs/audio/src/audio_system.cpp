#include "mirtel/audio/audio_system.h"

#include <algorithm>
#include <array>

namespace mirtel::audio {

namespace {

struct FormatFacts {
    SampleFormat format;
    std::string_view name;
    std::size_t size;
    bool is_unsigned;
};

constexpr std::array<FormatFacts, 12> format_facts{{
    {SampleFormat::I8, "I8", 1, false},
    {SampleFormat::I16, "I16", 2, false},
    {SampleFormat::I24, "I24", 3, false},
    {SampleFormat::I32, "I32", 4, false},
    {SampleFormat::I64, "I64", 8, false},
    {SampleFormat::U8, "U8", 1, true},
    {SampleFormat::U16, "U16", 2, true},
    {SampleFormat::U24, "U24", 3, true},
    {SampleFormat::U32, "U32", 4, true},
    {SampleFormat::U64, "U64", 8, true},
    {SampleFormat::F32, "F32", 4, false},
    {SampleFormat::F64, "F64", 8, false},
}};

// The output callback asks for these facts on every buffer, so they are
// found by position; the table keeps the formats' order.
constexpr bool in_format_order() {
    for (std::size_t i = 0; i < format_facts.size(); ++i)
        if (format_facts[i].format != static_cast<SampleFormat>(i))
            return false;
    return true;
}
static_assert(in_format_order());

FormatFacts const& facts(SampleFormat format) {
    return format_facts[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view sample_format_name(SampleFormat format) {
    return facts(format).name;
}

std::size_t sample_size(SampleFormat format) {
    return facts(format).size;
}

void fill_with_silence(std::span<std::byte> buffer, SampleFormat format) {
    FormatFacts const& format_facts = facts(format);
    std::size_t const whole_samples_size = buffer.size() / format_facts.size * format_facts.size;
    std::ranges::fill(buffer.first(whole_samples_size), std::byte{0});
    if (!format_facts.is_unsigned)
        return;
    // The middle of an unsigned range has only the top bit set; samples are
    // little-endian, so that bit is in each sample's last byte.
    for (std::size_t last_byte = format_facts.size - 1; last_byte < whole_samples_size; last_byte += format_facts.size)
        buffer[last_byte] = std::byte{0x80};
}

} // namespace mirtel::audio
