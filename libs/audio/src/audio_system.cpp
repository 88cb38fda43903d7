#include "mirtel/audio/audio_system.h"

#include <algorithm>
#include <array>

namespace mirtel::audio {

namespace {

struct FormatFacts {
    std::string_view name;
    std::size_t size;
    bool is_unsigned;
};

constexpr std::array<FormatFacts, 12> format_facts{{
    {"I8", 1, false},
    {"I16", 2, false},
    {"I24", 3, false},
    {"I32", 4, false},
    {"I64", 8, false},
    {"U8", 1, true},
    {"U16", 2, true},
    {"U24", 3, true},
    {"U32", 4, true},
    {"U64", 8, true},
    {"F32", 4, false},
    {"F64", 8, false},
}};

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
