/*
 * Checks values that glide towards a target, kept by identifier between calls that pass in the
 * current time. The two ways differ when the target changes midway: at_rate keeps the speed of a
 * full travel, while over_time spends the whole travel time on whatever distance is left.
 */
#include "mirtel/ui/value_animations.h"

#include <gtest/gtest.h>

namespace mirtel::ui {
namespace {

TEST(ValueAnimations, AtRateTurnsBackFromWhereTheValueIs) {
    ValueAnimations animations;
    EXPECT_EQ(animations.at_rate("fade", 0, 0.2f, 0.0).value, 0.0f); // the first use shows the target
    struct Step {
        double time;
        float target;
        float value;
        bool moving;
    };
    // A full travel takes 0.2 s, so 0.1 s moves the value by 0.5. Turned back at 1.1 from 0.5, it
    // has lost 0.25 by 1.15. Time spent at rest before 1.0 does not count.
    Step const steps[] = {
        {1.0, 1, 0.0f, true},   {1.1, 1, 0.5f, true}, {1.1, 0, 0.5f, true},   {1.15, 0, 0.25f, true},
        {1.15, 1, 0.25f, true}, {1.2, 1, 0.5f, true}, {1.35, 1, 1.0f, false}, {9.0, 1, 1.0f, false},
    };
    for (Step const& s : steps) {
        ValueAnimations::Shown const shown = animations.at_rate("fade", s.target, 0.2f, s.time);
        EXPECT_NEAR(shown.value, s.value, 1e-5) << s.time;
        EXPECT_EQ(shown.moving, s.moving) << s.time;
    }
}

TEST(ValueAnimations, OverTimeTakesTheWholeTravelTimeFromWhereTheValueIs) {
    ValueAnimations animations;
    (void)animations.over_time("dimming", 0, 0.4f, 0.0);
    (void)animations.over_time("dimming", 1, 0.4f, 1.0);
    EXPECT_NEAR(animations.over_time("dimming", 1, 0.4f, 1.2).value, 0.5f, 1e-5);
    EXPECT_NEAR(animations.over_time("dimming", 0, 0.4f, 1.2).value, 0.5f, 1e-5);
    // From 0.5 the way back takes the full 0.4 s, so half of that time leaves 0.25.
    EXPECT_NEAR(animations.over_time("dimming", 0, 0.4f, 1.4).value, 0.25f, 1e-5);
    EXPECT_EQ(animations.over_time("dimming", 0, 0.4f, 1.6).value, 0.0f);
    // Identifiers are independent.
    EXPECT_EQ(animations.over_time("glow", 1, 0.5f, 1.6).value, 1.0f);
}

} // namespace
} // namespace mirtel::ui
