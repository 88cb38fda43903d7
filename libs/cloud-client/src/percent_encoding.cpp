/*
 * Turns text into percent-encoded form and back, one byte at a time, both ways working without
 * state. Decoding never fails: a malformed escape is kept literally, and the collected bytes are
 * made valid UTF-8 at the end.
 */
#include "percent_encoding.h"

#include "mirtel/support/utf8.h"

#include <optional>

namespace mirtel::cloud_client {

namespace {

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::optional<int> hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

} // namespace

std::string percent_encode(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char const c : text) {
        if (is_unreserved(c)) {
            encoded.push_back(c);
            continue;
        }
        // Where char is signed, a byte from 0x80 up would give a negative table index; as
        // unsigned, 0xC3 splits into 12 and 3 and gives "%C3".
        auto const byte = static_cast<unsigned char>(c);
        encoded.push_back('%');
        encoded.push_back(hex_digits[byte >> 4]);
        encoded.push_back(hex_digits[byte & 0xF]);
    }
    return encoded;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with 0 + 2 < 3 and gives 4 << 4 | 1 =
        // 65, "A", while "%4" is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            std::optional<int> const high = hex_digit_value(text[i + 1]);
            std::optional<int> const low = hex_digit_value(text[i + 2]);
            if (high && low) {
                bytes.push_back(static_cast<char>(*high << 4 | *low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(c);
    }
    // Repaired only once all bytes are together, since one character may span several escapes, as
    // in "%C3%A9".
    return support::to_valid_utf8(bytes);
}

} // namespace mirtel::cloud_client
