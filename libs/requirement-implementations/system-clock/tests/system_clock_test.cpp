/*
 * Reads the clock 1001 times in a row and checks that it starts at zero or more and does not
 * decrease.
 */
#include "mirtel/system_clock/system_clock.h"

#include <gtest/gtest.h>

namespace mirtel::system_clock {
namespace {

TEST(SystemClock, NeverGoesBack) {
    SystemClock clock;
    session::Duration previous = clock.now();
    EXPECT_GE(previous.count(), 0);
    for (int i = 0; i < 1000; ++i) {
        session::Duration const next = clock.now();
        EXPECT_GE(next, previous);
        previous = next;
    }
}

} // namespace
} // namespace mirtel::system_clock
