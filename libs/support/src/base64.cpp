/*
 * Turns bytes into Base64 text and back, in the standard alphabet with padding and in the URL
 * alphabet without it. Both encoders share one routine and both decoders another, told apart by
 * the alphabet or reverse table they pass in. Standard decoding strips the padding first, because
 * the shared decoder takes '=' for an invalid character.
 */
#include "mirtel/support/base64.h"

#include <array>
#include <cstdint>

namespace mirtel::support {

namespace {

constexpr std::string_view standard_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Lies outside the symbol values 0 to 63, so the two cannot be confused.
constexpr std::uint8_t not_a_symbol = 0xFF;

constexpr std::array<std::uint8_t, 256> symbol_values(std::string_view alphabet) {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_a_symbol);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return values;
}

constexpr auto standard_values = symbol_values(standard_alphabet);
constexpr auto url_values = symbol_values(url_alphabet);

std::string encode(std::string_view bytes, std::string_view alphabet, bool padded) {
    std::string text;
    // Four characters for each group of three bytes begun: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t const group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(alphabet[(group >> shift) & 0x3F]);
    }
    std::size_t const left = bytes.size() - i;
    if (left == 0)
        return text;
    // One byte left gives two characters, two give three. The unused low bits stay zero, as
    // decode_symbols demands.
    std::uint32_t group = byte(i) << 16;
    if (left == 2)
        group |= byte(i + 1) << 8;
    text.push_back(alphabet[(group >> 18) & 0x3F]);
    text.push_back(alphabet[(group >> 12) & 0x3F]);
    if (left == 2)
        text.push_back(alphabet[(group >> 6) & 0x3F]);
    if (padded)
        text.append(left == 1 ? "==" : "=");
    return text;
}

// Decodes symbols without any padding; 4n + 1 symbols cannot be produced by
// an encoder, and the bits below the last whole byte must be zero.
Result<std::string> decode_symbols(std::string_view symbols, std::array<std::uint8_t, 256> const& values) {
    if (symbols.size() % 4 == 1)
        return std::unexpected("the length leaves a lone character at the end");
    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::uint8_t const value = values[static_cast<unsigned char>(symbols[i])];
        if (value == not_a_symbol)
            return std::unexpected("invalid character at offset " + std::to_string(i));
        // Bits already written out are not cleared; they move up and off the top, and only the
        // lowest bit_count bits still count.
        bits = bits << 6 | value;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
        }
    }
    // "QQ" decodes to "A" with four zero bits over; "QR" leaves 0001 and is refused, so no two
    // texts decode to the same bytes.
    if ((bits & ((1U << bit_count) - 1)) != 0)
        return std::unexpected("stray bits in the last character");
    return bytes;
}

} // namespace

std::string base64_encode(std::string_view bytes) {
    return encode(bytes, standard_alphabet, true);
}

Result<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::unexpected("the length is not a multiple of 4");
    std::size_t padding = 0;
    // Takes two at most: "A===" leaves "A=" as symbols, and the search below reports offset 1.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::string_view const symbols = text.substr(0, text.size() - padding);
    if (std::size_t const stray_padding = symbols.find('='); stray_padding != std::string_view::npos)
        return std::unexpected("padding at offset " + std::to_string(stray_padding));
    return decode_symbols(symbols, standard_values);
}

std::string base64url_encode(std::string_view bytes) {
    return encode(bytes, url_alphabet, false);
}

Result<std::string> base64url_decode(std::string_view text) {
    return decode_symbols(text, url_values);
}

} // namespace mirtel::support
