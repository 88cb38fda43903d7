/*
 * Checks that Shortcut::parse and to_string agree: a text is read into modifier bits and a key
 * code, printed in one fixed spelling, and read again to the same value. A second table fixes the
 * exact wording of the refusals, and a last test prints values that were built by hand instead of
 * parsed.
 */
#include "mirtel/configuration/shortcut.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::configuration {
namespace {

constexpr std::uint32_t ctrl = modifier_ctrl;
constexpr std::uint32_t alt = modifier_alt;
constexpr std::uint32_t shift = modifier_shift;
constexpr std::uint32_t super = modifier_super;

TEST(Shortcut, ParsesTextsAndPrintsThemBack) {
    struct Case {
        std::string_view text;
        std::uint32_t modifiers;
        std::uint8_t key;
        std::string_view printed;
    };
    // The last part is the key and those before it are modifiers, so "Super" alone is key 143
    // while "Cmd+" sets a modifier bit. Modifier names ignore case and have aliases, and repeating
    // one changes nothing. 0x208 is Ctrl and Shift together; 0x249 adds Alt and Super. Code 0 is a
    // real key, Backquote, so it cannot serve as a mark for no key.
    Case const cases[] = {
        {"F12", 0, 171, "F12"},
        {" ctrl + shift + KeyH ", 0x208, 26, "Ctrl+Shift+KeyH"},
        {"shift+CMD+option+control+Space", 0x249, 62, "Ctrl+Alt+Shift+Super+Space"},
        {"Cmd+Command+Meta+KeyQ", super, 35, "Super+KeyQ"},
        {"CTRL+Ctrl+control+Backquote", ctrl, 0, "Ctrl+Backquote"},
        {"Super", 0, 143, "Super"},
        {"Ctrl+Super", ctrl, 143, "Ctrl+Super"},
        {"OSLeft", 0, 58, "MetaLeft"},
        {"OSRight", 0, 59, "MetaRight"},
        {"Alt+LaunchMediaPlayer", alt, 132, "Alt+MediaSelect"},
        {"VolumeDown", 0, 138, "AudioVolumeDown"},
        {"VolumeMute", 0, 139, "AudioVolumeMute"},
        {"VolumeUp", 0, 140, "AudioVolumeUp"},
        {"Ctrl+F13", ctrl, 172, "Ctrl+F13"},
        {"Digit0", 0, 5, "Digit0"},
        {"KeyA", 0, 19, "KeyA"},
        {"KeyZ", 0, 44, "KeyZ"},
        {"Numpad9", 0, 93, "Numpad9"},
        {"Escape", 0, 114, "Escape"},
        {"F1", 0, 160, "F1"},
        {"F35", 0, 194, "F35"},
        {"ZoomToggle", 0, 215, "ZoomToggle"},
        {"\tShift\u00A0+\u3000KeyH\n", shift, 26, "Shift+KeyH"},
    };
    for (auto const& c : cases) {
        auto const shortcut = Shortcut::parse(c.text);
        ASSERT_TRUE(shortcut) << c.text << ": " << shortcut.error();
        EXPECT_EQ(shortcut->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(shortcut->key, c.key) << c.text;
        EXPECT_EQ(shortcut->to_string(), c.printed) << c.text;
        // Printing may change the spelling, as from "OSLeft" to "MetaLeft", but must not change
        // the meaning: the printed text has to parse to an equal shortcut.
        EXPECT_EQ(Shortcut::parse(shortcut->to_string()), shortcut) << c.text;
    }
}

TEST(Shortcut, RefusesTextsWithTheirMessage) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // Key names are case-sensitive, unlike modifiers, so "f12" is refused. Modifiers are checked
    // before the key: "Foo+Bar" complains about "Foo". An empty part is named as "". The message
    // quotes the faulty part trimmed but the whole shortcut untrimmed, with tabs, newlines, quotes
    // and backslashes escaped; the expected texts are raw strings, so their \t is a backslash and
    // a letter.
    Case const cases[] = {
        {"f12", R"("f12" in the shortcut "f12" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl+h", R"("h" in the shortcut "Ctrl+h" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl+F", R"("F" in the shortcut "Ctrl+F" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl", R"("Ctrl" in the shortcut "Ctrl" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl+", R"("" in the shortcut "Ctrl+" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl++KeyH", R"("" in the shortcut "Ctrl++KeyH" is not Ctrl, Alt, Shift or Super.)"},
        {"Hyper+KeyH", R"("Hyper" in the shortcut "Hyper+KeyH" is not Ctrl, Alt, Shift or Super.)"},
        {"Fn+F1", R"("Fn" in the shortcut "Fn+F1" is not Ctrl, Alt, Shift or Super.)"},
        {"Foo+Bar", R"("Foo" in the shortcut "Foo+Bar" is not Ctrl, Alt, Shift or Super.)"},
        {"Unidentified",
         R"("Unidentified" in the shortcut "Unidentified" is not a key name such as F12, Space or KeyH.)"},
        {"", R"("" in the shortcut "" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl+Foo", R"("Foo" in the shortcut "Ctrl+Foo" is not a key name such as F12, Space or KeyH.)"},
        {" Ctrl+\tKey\"\\",
         R"("Key\"\\" in the shortcut " Ctrl+\tKey\"\\" is not a key name such as F12, Space or KeyH.)"},
        {"Ctrl\n+x", R"("x" in the shortcut "Ctrl\n+x" is not a key name such as F12, Space or KeyH.)"},
    };
    for (auto const& c : cases) {
        auto const shortcut = Shortcut::parse(c.text);
        ASSERT_FALSE(shortcut) << c.text;
        EXPECT_EQ(shortcut.error(), c.message);
    }
}

TEST(Shortcut, PrintsModifiersInFixedOrderAndUnknownCodesSafely) {
    EXPECT_EQ(default_shortcut.to_string(), "F12");
    EXPECT_EQ((Shortcut{.modifiers = super | shift | alt | ctrl, .key = 19}.to_string()), "Ctrl+Alt+Shift+Super+KeyA");
    // A modifier bit without a name is left out, and a key code without a name prints as
    // "Unidentified", which Shortcut::parse refuses; such a value does not survive being printed
    // and read again.
    EXPECT_EQ((Shortcut{.modifiers = 0x1000, .key = 255}.to_string()), "Unidentified");
}

} // namespace
} // namespace mirtel::configuration
