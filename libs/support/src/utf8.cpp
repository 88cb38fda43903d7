/*
 * Decodes, checks, repairs and encodes UTF-8. Everything that reads goes through decode_utf8,
 * which gives a length of at least 1 even for malformed input, so a loop that adds the length
 * keeps moving forward. last_scalar finds a lead byte from the end and lets the decoder confirm
 * it; append_utf8 is the way back from scalar to bytes.
 */
#include "mirtel/support/utf8.h"

#include <cstdint>

namespace mirtel::support {

namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

} // namespace

// The position must lie inside the text, since the lead byte is read unchecked. E2 82 AC builds up
// as 0x2, then 0x82, then 0x20AC, the euro sign.
DecodedScalar decode_utf8(std::string_view text, std::size_t position) {
    auto byte_at = [&](std::size_t offset) -> unsigned char {
        return static_cast<unsigned char>(text[position + offset]);
    };
    unsigned char const lead = byte_at(0);
    if (lead < 0x80)
        return {lead, 1, true};

    // The well-formed sequences of the Unicode standard: the lead byte fixes
    // the length and the range of the second byte; later bytes are 80..BF.
    std::size_t length = 0;
    // Four lead bytes narrow this range: E0 and F0 to shut out overlong forms, ED to shut out
    // surrogates, F4 to stay at or below U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    char32_t scalar = 0;
    if (in_range(lead, 0xC2, 0xDF)) {
        length = 2;
        scalar = lead & 0x1Fu;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        length = 3;
        scalar = lead & 0x0Fu;
        if (lead == 0xE0)
            second_low = 0xA0;
        else if (lead == 0xED)
            second_high = 0x9F;
    } else if (in_range(lead, 0xF0, 0xF4)) {
        length = 4;
        scalar = lead & 0x07u;
        if (lead == 0xF0)
            second_low = 0x90;
        else if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return {replacement_character, 1, false};
    }

    for (std::size_t i = 1; i < length; ++i) {
        // The size test must come first: it keeps byte_at from reading past the end of a sequence
        // cut short.
        bool const fits = position + i < text.size() &&
                          (i == 1 ? in_range(byte_at(i), second_low, second_high) : in_range(byte_at(i), 0x80, 0xBF));
        // The length covers only the bytes that fitted, so the one that did not is decoded afresh:
        // E2 41 gives a malformed length of 1, and then the letter A.
        if (!fits)
            return {replacement_character, i, false};
        scalar = (scalar << 6) | (byte_at(i) & 0x3Fu);
    }
    return {scalar, length, true};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        DecodedScalar const decoded = decode_utf8(text, position);
        if (!decoded.well_formed)
            return false;
        position += decoded.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t position = 0; position < text.size();) {
        DecodedScalar const decoded = decode_utf8(text, position);
        // A malformed run becomes one replacement, not one per byte: E2 80 41 gives a single
        // replacement and then A.
        if (decoded.well_formed)
            out.append(text.substr(position, decoded.length));
        else
            append_utf8(out, replacement_character);
        position += decoded.length;
    }
    return out;
}

std::optional<char32_t> last_scalar(std::string_view text) {
    // No sequence is longer than 4 bytes, so four continuation bytes in a row at the end mean
    // there is no last scalar.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        std::size_t const position = text.size() - back;
        bool const continuation = (static_cast<unsigned char>(text[position]) & 0xC0u) == 0x80u;
        if (continuation)
            continue;
        DecodedScalar const decoded = decode_utf8(text, position);
        // The sequence must end exactly where the text does. In 41 80 the byte 41 is found at back
        // 2 but has length 1, so the result is empty.
        if (decoded.well_formed && decoded.length == back)
            return decoded.scalar;
        return std::nullopt;
    }
    return std::nullopt;
}

// The value is not checked: a surrogate would be written as three bytes that decode_utf8 refuses.
// U+00E9 gives C3 A9.
void append_utf8(std::string& out, char32_t scalar) {
    auto put = [&](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    std::uint32_t const value = scalar;
    if (value < 0x80) {
        put(value);
    } else if (value < 0x800) {
        put(0xC0 | (value >> 6));
        put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        put(0xE0 | (value >> 12));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    } else {
        put(0xF0 | (value >> 18));
        put(0x80 | ((value >> 12) & 0x3F));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    }
}

} // namespace mirtel::support
