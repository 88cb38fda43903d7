/*
 * Checks the mapping from the configuration's keys to X keysyms. Keys are made by parsing their
 * names as a shortcut, so the parser and the table are tested together. One test compares chosen
 * keys with Xlib's constants, one looks for gaps and duplicates, and one walks the table itself.
 */
#include "mirtel/x11/keysyms.h"

#include "mirtel/configuration/shortcut.h"

#include <gtest/gtest.h>

#include "keysym_table.h"

#include <set>
#include <string>
#include <vector>

namespace mirtel::x11 {
namespace {

using configuration::key_code_unidentified;
using configuration::Shortcut;

TEST(Keysyms, StandForTheKeysOnAUsLayout) {
    auto keysym_of = [](std::string_view name) { return keysym(Shortcut::parse(name).value().key); };
    EXPECT_EQ(keysym_of("F12"), XK_F12);
    EXPECT_EQ(keysym_of("F35"), XK_F35);
    EXPECT_EQ(keysym_of("KeyA"), XK_a);
    EXPECT_EQ(keysym_of("Digit7"), XK_7);
    EXPECT_EQ(keysym_of("Space"), XK_space);
    EXPECT_EQ(keysym_of("Numpad0"), XK_KP_0);
    EXPECT_EQ(keysym_of("Escape"), XK_Escape);
    EXPECT_EQ(keysym_of("AudioVolumeUp"), XF86XK_AudioRaiseVolume);
    EXPECT_EQ(keysym_of("ZoomToggle"), XF86XK_FullScreen);
    // Zero stands for no keysym: an unidentified key and a code without an entry both give it.
    EXPECT_EQ(keysym(key_code_unidentified), 0u);
    EXPECT_EQ(keysym(255), 0u);
}

TEST(Keysyms, EveryLetterDigitAndFunctionKeyHasItsOwn) {
    std::vector<std::string> names;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        names.push_back(std::string("Key") + letter);
    for (char digit = '0'; digit <= '9'; ++digit)
        names.push_back(std::string("Digit") + digit);
    // With 26 letters and 10 digits this makes 71 names.
    for (int number = 1; number <= 35; ++number)
        names.push_back(std::string("F").append(std::to_string(number)));
    std::set<std::uint32_t> keysyms;
    for (std::string const& name : names) {
        std::uint32_t const found = keysym(Shortcut::parse(name).value().key);
        EXPECT_NE(found, 0u) << name;
        // The insertion reports false for a keysym already in the set, which shows two keys
        // sharing one.
        EXPECT_TRUE(keysyms.insert(found).second) << name;
    }
}

// A misspelt key name in the table would leave its key without a keysym.
TEST(Keysyms, EveryEntryOfTheTableNamesAKeyAndIsFound) {
    for (KeyKeysym const& entry : keysyms_by_key_name) {
        support::Result<Shortcut> const shortcut = Shortcut::parse(entry.key_name);
        ASSERT_TRUE(shortcut) << entry.key_name;
        // The name has to survive the round trip, so parsing alone is not enough for an entry.
        EXPECT_EQ(configuration::key_name(shortcut->key), entry.key_name);
        EXPECT_EQ(keysym(shortcut->key), entry.keysym) << entry.key_name;
    }
}

} // namespace
} // namespace mirtel::x11
