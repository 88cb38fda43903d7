/*
 * Makes outside text fit to show in messages, and trims white space. The quoting, escaping and
 * path functions share one loop that decodes a scalar at a time and moves on by the decoded
 * length, so bytes that are not UTF-8 come out as escapes. Trimming uses the same decoder from the
 * front and last_scalar from the back, and non_empty builds on it.
 */
#include "mirtel/support/text.h"

#include "mirtel/support/utf8.h"

#include <cstdint>

namespace mirtel::support {

namespace {

// The digits come out lowest first, so they are collected and then copied in reverse. Eight places
// hold any 32-bit value, and min_digits must not be above 8. The value 5 with min_digits 2 gives
// "05".
void append_hex(std::string& out, std::uint32_t value, int min_digits) {
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[8];
    int count = 0;
    do {
        buffer[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < min_digits);
    while (count > 0)
        out.push_back(buffer[--count]);
}

// Unicode's bidirectional controls: in a terminal they reorder what follows
// them, so outside text could make a message read other than it is.
bool is_bidirectional_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

enum class Escapes {
    quoted,             // double quotes and backslashes too
    control_characters, // these alone
};

// Appends the text with the escapes of quoted(): control characters as \n,
// \r, \t, \0 or \u{1b}, bidirectional controls as \u{202e}, bytes that
// are not UTF-8 as \xff.
void append_escaped(std::string& out, std::string_view text, Escapes escapes) {
    for (std::size_t position = 0; position < text.size();) {
        DecodedScalar const decoded = decode_utf8(text, position);
        // A malformed run may be longer than one byte: E2 80 at the end of the text has length 2
        // and becomes \xe2\x80.
        if (!decoded.well_formed) {
            for (std::size_t i = 0; i < decoded.length; ++i) {
                out += "\\x";
                // Where char is signed, leaving out the cast would extend the sign and print 0xff
                // as ffffffff.
                append_hex(out, static_cast<unsigned char>(text[position + i]), 2);
            }
        } else {
            char32_t const c = decoded.scalar;
            bool const quoting = escapes == Escapes::quoted;
            if (quoting && c == U'"')
                out += "\\\"";
            else if (quoting && c == U'\\')
                out += "\\\\";
            else if (c == U'\n')
                out += "\\n";
            else if (c == U'\r')
                out += "\\r";
            else if (c == U'\t')
                out += "\\t";
            else if (c == U'\0')
                out += "\\0";
            else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_bidirectional_control(c)) {
                out += "\\u{";
                append_hex(out, c, 1);
                out += '}';
            } else {
                out.append(text.substr(position, decoded.length));
            }
        }
        position += decoded.length;
    }
}

} // namespace

// The zero-width space U+200B lies just past the last range, so trimming keeps it.
bool is_white_space(char32_t scalar) {
    switch (scalar) {
    case U'\u0009':
    case U'\u000A':
    case U'\u000B':
    case U'\u000C':
    case U'\u000D':
    case U'\u0020':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000': return true;
    default: return scalar >= U'\u2000' && scalar <= U'\u200A';
    }
}

// The result is a view into the caller's text and lives no longer than that text. Malformed bytes
// at either end stop the trimming there.
std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        DecodedScalar const first = decode_utf8(text, 0);
        if (!first.well_formed || !is_white_space(first.scalar))
            break;
        text.remove_prefix(first.length);
    }
    while (auto const last = last_scalar(text)) {
        if (!is_white_space(*last))
            break;
        // last_scalar does not tell how many bytes it read, so the scalar is encoded again to
        // count them: 3 for U+3000. The counts agree because decode_utf8 refuses overlong forms.
        std::string last_bytes;
        append_utf8(last_bytes, *last);
        text.remove_suffix(last_bytes.size());
    }
    return text;
}

// Texts are appended, not added with "..." + text: GCC 12 takes
// operator+(char const*, std::string&&) for overlapping copies (-Wrestrict)
// in optimised builds.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, text, Escapes::quoted);
    out += '"';
    return out;
}

std::string with_control_characters_escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text, Escapes::control_characters);
    return out;
}

std::string path_text(std::filesystem::path const& path) {
    return with_control_characters_escaped(path.string());
}

std::string expected_one_of(std::span<std::string_view const> texts) {
    auto backquoted = [](std::string_view text) {
        std::string out = "`";
        out += text;
        out += '`';
        return out;
    };
    // Two texts read as alternatives joined by "or"; three or more become a comma-separated list
    // after "one of".
    if (texts.size() == 1)
        return backquoted(texts[0]);
    if (texts.size() == 2)
        return backquoted(texts[0]) + " or " + backquoted(texts[1]);
    std::string list = "one of ";
    for (std::size_t i = 0; i < texts.size(); ++i)
        list += (i == 0 ? "" : ", ") + backquoted(texts[i]);
    return list;
}

// Text of white space alone counts as empty. What is returned is the trimmed view, still pointing
// into the caller's text.
std::optional<std::string_view> non_empty(std::string_view text) {
    std::string_view const trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace mirtel::support
