#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// How the values of an enumeration are written in a file or on the wire: one
// table of value and text pairs per enumeration, read both ways, so that a
// reader gives back the value itself and never a position in a list.
namespace mirtel::support {

template <class Enumeration>
struct EnumerationText {
    Enumeration value;
    std::string_view text;
};

template <class Enumeration, std::size_t count>
using EnumerationTexts = std::array<EnumerationText<Enumeration>, count>;

// The text `value` is written as; empty for a value the table lacks.
template <class Enumeration, std::size_t count>
constexpr std::string_view text_of(EnumerationTexts<Enumeration, count> const& texts, Enumeration value) {
    for (auto const& entry : texts)
        if (entry.value == value)
            return entry.text;
    return {};
}

// The value written as `text`, compared byte for byte.
template <class Enumeration, std::size_t count>
constexpr std::optional<Enumeration> value_of(EnumerationTexts<Enumeration, count> const& texts,
                                              std::string_view text) {
    for (auto const& entry : texts)
        if (entry.text == text)
            return entry.value;
    return std::nullopt;
}

// Every text of the table, in its order (for "expected one of ..." messages).
template <class Enumeration, std::size_t count>
constexpr std::array<std::string_view, count> texts_of(EnumerationTexts<Enumeration, count> const& texts) {
    std::array<std::string_view, count> only_texts{};
    for (std::size_t i = 0; i < count; ++i)
        only_texts[i] = texts[i].text;
    return only_texts;
}

} // namespace mirtel::support
