#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirtel::configuration {

// Modifier bits of a Shortcut; no other bits are ever set.
inline constexpr std::uint32_t modifier_alt = 0x01;
inline constexpr std::uint32_t modifier_ctrl = 0x08;
inline constexpr std::uint32_t modifier_super = 0x40; // the Windows or Command key
inline constexpr std::uint32_t modifier_shift = 0x200;

// Key codes are positions in a fixed list of W3C UI Events `code` names
// (physical key positions, whatever the keyboard layout).
inline constexpr std::size_t key_code_count = 216;
inline constexpr std::uint8_t key_code_unidentified = 159;
inline constexpr std::uint8_t key_code_f12 = 171;

// The name of a key code, such as "F12" or "KeyH"; "Unidentified" for a
// code beyond the list.
std::string_view key_name(std::uint8_t key_code);

// The global keyboard shortcut that starts the helper: modifier keys and one
// key. Its text form is the one users type and config.toml holds, such as
// "F12" or "Ctrl+Shift+KeyH".
struct Shortcut {
    std::uint32_t modifiers = 0;
    std::uint8_t key = key_code_f12;

    // Parts separated by "+", white space around each ignored; every part
    // but the last is a modifier (any ASCII case, with aliases), the last an
    // exact key name. Fails on the first part that is neither.
    static support::Result<Shortcut> parse(std::string_view text);

    // Modifiers in the order Ctrl, Alt, Shift, Super, then the key name;
    // parse() of it gives the same Shortcut back.
    std::string to_string() const;

    bool operator==(Shortcut const&) const = default;
};

inline constexpr Shortcut default_shortcut{.modifiers = 0, .key = key_code_f12};

} // namespace mirtel::configuration
