/*
 * Converts a shortcut between its text form, modifiers and one key joined by plus signs, and a
 * modifier bit mask with a key code. Parsing accepts aliases, older key names, spaces and
 * modifiers in any order; writing uses one fixed order and the current names. So "cmd +
 * shift+KeyH" is written back as "Shift+Super+KeyH". Modifier names ignore ASCII case, while key
 * names must match exactly.
 */
#include "mirtel/configuration/shortcut.h"

#include "key_names.h"

#include "mirtel/support/text.h"

#include <array>
#include <optional>
#include <string>

namespace mirtel::configuration {

// Codes are positions in key_names, so a name inserted ahead of these without moving the constants
// stops the build.
static_assert(key_names[key_code_unidentified] == "Unidentified");
static_assert(key_names[key_code_f12] == "F12");

namespace {

// Names that earlier editions of the key-code standard used for the same keys.
struct OlderKeyName {
    std::string_view name;
    std::string_view current_name;
};
constexpr OlderKeyName older_key_names[] = {
    {"OSLeft", "MetaLeft"},
    {"OSRight", "MetaRight"},
    {"LaunchMediaPlayer", "MediaSelect"},
    {"VolumeDown", "AudioVolumeDown"},
    {"VolumeMute", "AudioVolumeMute"},
    {"VolumeUp", "AudioVolumeUp"},
};

// In the order in which the text form writes them.
struct Modifier {
    std::string_view name;
    std::uint32_t bit;
    // Unused places hold empty views, which the lookup has to skip.
    std::array<std::string_view, 3> aliases;
};
constexpr Modifier modifiers_in_text_order[] = {
    {"Ctrl", modifier_ctrl, {"control"}},
    {"Alt", modifier_alt, {"option"}},
    {"Shift", modifier_shift, {}},
    {"Super", modifier_super, {"meta", "cmd", "command"}},
};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::optional<std::uint32_t> modifier_bit(std::string_view name) {
    for (Modifier const& modifier : modifiers_in_text_order) {
        if (equals_ignoring_ascii_case(name, modifier.name))
            return modifier.bit;
        // Without the test for empty, the nameless modifier in "+F12" would match an unused alias
        // place and be taken as Ctrl.
        for (std::string_view alias : modifier.aliases)
            if (!alias.empty() && equals_ignoring_ascii_case(name, alias))
                return modifier.bit;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> key_code_of_current_name(std::string_view name) {
    for (std::size_t code = 0; code < key_names.size(); ++code)
        if (key_names[code] == name)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

std::optional<std::uint8_t> key_code_of(std::string_view name) {
    // This name stands for a key without a usable code, so it is refused although the table holds
    // it.
    if (name == key_names[key_code_unidentified])
        return std::nullopt;
    for (OlderKeyName const& older : older_key_names)
        if (name == older.name)
            return key_code_of_current_name(older.current_name);
    return key_code_of_current_name(name);
}

} // namespace

std::string_view key_name(std::uint8_t key_code) {
    // A code past the end of the table still gets a name, but one that parse will not take back.
    if (key_code >= key_names.size())
        return key_names[key_code_unidentified];
    return key_names[key_code];
}

support::Result<Shortcut> Shortcut::parse(std::string_view text) {
    Shortcut shortcut{.modifiers = 0, .key = 0};
    std::string_view rest = text;
    // Each pass takes the name before the next plus sign as a modifier. A bare "F12" skips the
    // loop and keeps modifiers at 0.
    for (std::size_t plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
        std::string_view const name = support::trim_white_space(rest.substr(0, plus));
        std::optional<std::uint32_t> const bit = modifier_bit(name);
        if (!bit)
            return std::unexpected(support::quoted(name) + " in the shortcut " + support::quoted(text) +
                                   " is not Ctrl, Alt, Shift or Super.");
        // Setting a bit twice changes nothing, so "Ctrl+Control+F12" equals "Ctrl+F12".
        shortcut.modifiers |= *bit;
        rest.remove_prefix(plus + 1);
    }
    // What follows the last plus sign must be the key, so a modifier alone, such as "Ctrl", is
    // refused here.
    std::string_view const name = support::trim_white_space(rest);
    std::optional<std::uint8_t> const key = key_code_of(name);
    if (!key)
        return std::unexpected(support::quoted(name) + " in the shortcut " + support::quoted(text) +
                               " is not a key name such as F12, Space or KeyH.");
    shortcut.key = *key;
    return shortcut;
}

std::string Shortcut::to_string() const {
    std::string text;
    for (Modifier const& modifier : modifiers_in_text_order) {
        if ((modifiers & modifier.bit) != 0) {
            text += modifier.name;
            text += '+';
        }
    }
    text += key_name(key);
    return text;
}

} // namespace mirtel::configuration
