/*
 * Checks how the openings and closings of a menu, recorded by server time, decide whether a press
 * fell to the menu. Each table case plays its calls on a fresh tray and asks about one press, and
 * a second test records ten openings and asks about older ones. The times are passed in as plain
 * values, so no X server is started.
 */
#include "mirtel/x11/helper_tray.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirtel::x11 {
namespace {

TEST(HelperTray, TellsThePressesThatWentToTheOpenMenu) {
    struct Case {
        char const* name;
        std::function<void(HelperTray&)> menu;
        ServerTime press;
        bool held;
    };
    // Both ends of an opening count as held: closed at 2000, it holds a press at 2000 but not one
    // at 2001. From 0xfffffff0 to 0x10 is a span of 32 over zero, so a plain comparison of numbers
    // would put the press at 0x5 before the opening.
    Case const cases[] = {
        {"never opened", [](HelperTray&) {}, 1000, false},
        {"before it opened", [](HelperTray& t) { t.menu_opened(1000); }, 999, false},
        {"as it opened", [](HelperTray& t) { t.menu_opened(1000); }, 1000, true},
        {"while it is open", [](HelperTray& t) { t.menu_opened(1000); }, 60000, true},
        {"the press that closed it", [](HelperTray& t) { t.menu_opened(1000), t.menu_closed(2000); }, 2000, true},
        {"after it closed", [](HelperTray& t) { t.menu_opened(1000), t.menu_closed(2000); }, 2001, false},
        {"in an earlier opening, read after the next one",
         [](HelperTray& t) { t.menu_opened(1000), t.menu_closed(2000), t.menu_opened(3000); }, 1500, true},
        {"between two openings", [](HelperTray& t) { t.menu_opened(1000), t.menu_closed(2000), t.menu_opened(3000); },
         2500, false},
        {"an opening while open keeps the first",
         [](HelperTray& t) { t.menu_opened(1000), t.menu_opened(3000), t.menu_closed(4000); }, 2000, true},
        {"a closing while closed changes nothing",
         [](HelperTray& t) { t.menu_opened(1000), t.menu_closed(2000), t.menu_closed(5000); }, 3000, false},
        {"across the clock's wrap", [](HelperTray& t) { t.menu_opened(0xffff'fff0), t.menu_closed(0x10); }, 0x5, true},
        {"after the clock's wrap", [](HelperTray& t) { t.menu_opened(0xffff'fff0), t.menu_closed(0x10); }, 0x11, false},
        {"before the clock's wrap", [](HelperTray& t) { t.menu_opened(0xffff'fff0), t.menu_closed(0x10); }, 0xffff'ffe0,
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        HelperTray tray;
        c.menu(tray);
        EXPECT_EQ(tray.menu_held_pointer_at(c.press), c.held);
    }
}

TEST(HelperTray, ForgetsOnlyOpeningsLongPast) {
    HelperTray tray;
    // Ten openings of 500 each: 7200 falls in the one from 7000 to 7500, 6200 in the one from
    // 6000.
    for (ServerTime opened = 1000; opened <= 10000; opened += 1000) {
        tray.menu_opened(opened);
        tray.menu_closed(opened + 500);
    }
    EXPECT_TRUE(tray.menu_held_pointer_at(10200));
    EXPECT_TRUE(tray.menu_held_pointer_at(7200)) << "the fourth latest";
    EXPECT_FALSE(tray.menu_held_pointer_at(6200)) << "the fifth latest";
}

} // namespace
} // namespace mirtel::x11
