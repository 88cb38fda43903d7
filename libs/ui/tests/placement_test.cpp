#include "mirtel/ui/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace mirtel::ui {
namespace {

constexpr Rect screen{0, 0, 1512, 982};
constexpr float tolerance = 0.002f;

void expect_rect(Rect const& actual, Rect const& expected) {
    EXPECT_NEAR(actual.min.x, expected.min.x, tolerance);
    EXPECT_NEAR(actual.min.y, expected.min.y, tolerance);
    EXPECT_NEAR(actual.max.x, expected.max.x, tolerance);
    EXPECT_NEAR(actual.max.y, expected.max.y, tolerance);
}

session::phase::ClickStep click_step_at(double x, double y, double width, double height) {
    session::phase::ClickStep step;
    step.step.instruction = "Click";
    step.step.target = {x, y, width, height};
    step.step_number = 1;
    return step;
}

struct TargetCase {
    char const* name;
    Rect target; // grown
    bool pills;
    float panel_height;
    Vec2 anchor;
    float facing;
    Rect panel;
    float tail_x;
    bool tail_below;
};

TEST(StagingAtTarget, PlacesTheMascotAndThePanelAsTheWorkedExamples) {
    TargetCase const cases[] = {
        {"right of the target",
         {688, 388, 812, 452},
         false,
         340,
         {820, 420},
         -1,
         {919.4f, 498.1f, 1419.4f, 838.1f},
         64,
         false},
        {"pills below the panel change nothing else",
         {688, 388, 812, 452},
         true,
         340,
         {820, 420},
         -1,
         {919.4f, 498.1f, 1419.4f, 838.1f},
         64,
         false},
        {"left of a target at the right edge",
         {1388, 388, 1512, 452},
         false,
         340,
         {1380, 420},
         1,
         {792.6f, 498.1f, 1292.6f, 838.1f},
         396,
         false},
        {"second pass: panel in the bottom-right corner",
         {88, 138, 1012, 562},
         false,
         200,
         {1020, 350},
         -1,
         {988, 718, 1488, 918},
         195.4f,
         false},
        {"fallback for a target as large as the screen",
         screen,
         false,
         200,
         {1520, 491},
         -1,
         {988, 569.1f, 1488, 769.1f},
         436,
         false},
    };
    for (TargetCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Staging const s = staging_at_target(c.target, c.pills, screen, {}, 500, c.panel_height);
        EXPECT_NEAR(s.mascot.x, c.anchor.x, tolerance);
        EXPECT_NEAR(s.mascot.y, c.anchor.y, tolerance);
        EXPECT_EQ(s.mascot.facing, c.facing);
        expect_rect(s.panel, c.panel);
        EXPECT_NEAR(s.tail_x, c.tail_x, tolerance);
        EXPECT_EQ(s.tail_below, c.tail_below);
        EXPECT_EQ(s.pills, c.pills);
        EXPECT_FALSE(s.resting);
    }
}

TEST(StagingAtTarget, MascotBoundsAndBodyCentreMatchTheWorkedExamples) {
    Staging const right = staging_at_target({688, 388, 812, 452}, false, screen, {}, 500, 340);
    expect_rect(right.mascot.bounds(), {820, 343.4f, 1065.8f, 470.1f});
    EXPECT_NEAR(right.mascot.body_centre().x, 997.4f, tolerance);
    EXPECT_NEAR(right.mascot.body_centre().y, 406.75f, tolerance);
    // The pill row below the panel ends inside the inner area.
    Staging const with_pills = staging_at_target({688, 388, 812, 452}, true, screen, {}, 500, 340);
    EXPECT_NEAR(with_pills.pill_row()->max.y, 892.1f, tolerance);

    Staging const left = staging_at_target({1388, 388, 1512, 452}, false, screen, {}, 500, 340);
    expect_rect(left.mascot.bounds(), {1134.2f, 343.4f, 1380, 470.1f});
    EXPECT_NEAR(left.mascot.body_centre().x, 1202.6f, tolerance);
}

TEST(StagingForPhase, ConvertsTheTargetToPointsAndGrowsIt) {
    // A 2x screenshot: the target of the first worked example in pixels.
    Staging const s = staging_for_phase(click_step_at(1400, 800, 200, 80), false, screen, {0, 0}, 2.0f, {}, 500, 340);
    EXPECT_NEAR(s.mascot.x, 820, tolerance);
    EXPECT_NEAR(s.panel.min.x, 919.4f, tolerance);
}

TEST(StagingForPhase, RestsInTheBottomRightCornerOutsideSteps) {
    Staging const s = staging_for_phase(session::phase::Thinking{"scan"}, false, screen, {0, 0}, 1.0f, {}, 500, 340);
    expect_rect(s.panel, {988, 578, 1488, 918});
    EXPECT_NEAR(s.mascot.x, 1282, tolerance);
    EXPECT_NEAR(s.mascot.y, 497.9f, tolerance);
    EXPECT_EQ(s.mascot.facing, -1);
    EXPECT_EQ(s.tail_x, 340);
    EXPECT_TRUE(s.resting);
    EXPECT_FALSE(s.tail_below);
    // The mascot is part of what the resting helper covers.
    EXPECT_TRUE(contains(s.covered_rect(), s.mascot.bounds()));
    expect_rect(s.covered_rect(), united(s.panel_area(), s.mascot.bounds()));

    Staging const with_pills =
        staging_for_phase(session::phase::Thinking{"scan"}, true, screen, {0, 0}, 1.0f, {}, 500, 340);
    EXPECT_NEAR(with_pills.panel.min.y, 578 - 54, tolerance);
    EXPECT_NEAR(with_pills.pill_row()->max.y, 918, tolerance);
}

TEST(Staging, CoveredRectLeavesTheMascotOutAtATarget) {
    Staging const s = staging_at_target({688, 388, 812, 452}, false, screen, {}, 500, 340);
    expect_rect(s.covered_rect(), {919.4f, 470.1f, 1419.4f, 838.1f});
}

TEST(Rect, SharedEdgesTouch) {
    EXPECT_TRUE(touches({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_TRUE(touches({0, 0, 10, 10}, {0, 10, 10, 20}));
    EXPECT_FALSE(touches({0, 0, 10, 10}, {10.001f, 0, 20, 10}));
}

TEST(StagingEase, FollowsTheCubicCurve) {
    EXPECT_NEAR(staging_ease(0.0f), 0.0f, 0.00001f);
    EXPECT_NEAR(staging_ease(0.5f), 0.76225f, 0.00005f);
    EXPECT_NEAR(staging_ease(1.0f), 1.0f, 0.00001f);
}

TEST(StagingAnimation, MovesOverOneSecondAndEndsExactlyOnTheTarget) {
    Staging const a = staging_for_phase(session::phase::Thinking{"x"}, false, screen, {0, 0}, 1.0f, {}, 500, 340);
    Staging const b = staging_at_target({688, 388, 812, 452}, true, screen, {}, 500, 340);
    StagingAnimation animation{-std::numeric_limits<double>::infinity(), a, a};
    EXPECT_EQ(animation.current(5.0), a);

    animation.aim(b, 10.0);
    EXPECT_EQ(animation.start, 10.0);
    Staging const halfway = animation.current(10.5);
    float const e = staging_ease(0.5f);
    EXPECT_NEAR(halfway.panel.min.x, a.panel.min.x + (b.panel.min.x - a.panel.min.x) * e, tolerance);
    EXPECT_NEAR(halfway.mascot.facing, -1.0f, tolerance);
    EXPECT_NEAR(halfway.mascot.arm_length, 22 + (70 - 22) * e, tolerance);
    EXPECT_TRUE(halfway.pills); // flags come from the target at once
    EXPECT_FALSE(halfway.resting);
    EXPECT_EQ(animation.current(11.0), b);
    EXPECT_EQ(animation.current(12.0), b);

    // The same staging again does not restart the move; a changed one does,
    // from where the helper is.
    animation.aim(b, 10.7);
    EXPECT_EQ(animation.start, 10.0);
    Staging moved = b;
    moved.panel.min.x += 0.5f;
    Staging const at_change = animation.current(10.7);
    animation.aim(moved, 10.7);
    EXPECT_EQ(animation.start, 10.7);
    EXPECT_EQ(animation.from.panel, at_change.panel);
    EXPECT_EQ(animation.current(11.7), moved);
}

TEST(MaxPanelHeight, LeavesRoomForThePillsAndTheMascotAtRest) {
    struct Case {
        Rect area;
        bool pills;
        float expected;
    };
    // The inner area less the pills, less the resting mascot's 156.7 above the panel.
    Case const cases[] = {
        {{{0, 0}, {1920, 1080}}, false, 1080 - 24 - 64 - 156.7f},
        {{{0, 0}, {1920, 1080}}, true, 1080 - 24 - 64 - 54 - 156.7f},
        {{{0, 0}, {1024, 768}}, true, 768 - 24 - 64 - 54 - 156.7f},
        {{{0, 0}, {400, 200}}, true, 0},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(max_panel_height(c.area, {}, c.pills), c.expected, 0.01f) << c.area.max.y;
}

// On a small screen a tall panel that fits nowhere beside the target is
// still kept on the screen, the mascot pointing at the target.
TEST(StagingAtTarget, KeepsThePanelAndItsPillsOnASmallScreen) {
    Rect const small{{0, 0}, {1024, 768}};
    float const h = max_panel_height(small, {}, true);
    Rect const target{{300, 60}, {700, 700}};
    Staging const s = staging_at_target(target, true, small, {}, 500, h);
    Rect const block = united(s.panel, *s.pill_row());
    EXPECT_GE(block.min.y, 24.0f);
    EXPECT_LE(block.max.y, 768.0f - 64.0f);
    EXPECT_GE(block.min.x, 24.0f);
    EXPECT_LE(block.max.x, 1024.0f - 24.0f);
    EXPECT_EQ(s.mascot.x, target.max.x + 8) << "the mascot still points at the target";

    // At rest the mascot stands on the tallest panel with its head on the screen.
    Staging const resting = staging_for_phase(session::phase::ManualStep{}, true, small, {}, 1.0f, {}, 500, h);
    EXPECT_GE(resting.mascot.bounds().min.y, 24.0f - 0.01f);
    EXPECT_LE(united(resting.panel, *resting.pill_row()).max.y, 768.0f - 64.0f + 0.01f);
}

// Whether the panel's area hides part of the mascot's box, more than the
// edge its tail shares with it.
bool hides_mascot(Staging const& s) {
    Rect const common = intersected(s.panel_area(), s.mascot.bounds());
    return common.width() > 0.5f && common.height() > 0.5f;
}

float distance(Vec2 p, Rect const& r) {
    return std::hypot(std::max({r.min.x - p.x, 0.0f, p.x - r.max.x}), std::max({r.min.y - p.y, 0.0f, p.y - r.max.y}));
}

// A tall target on a small screen with a long step: no place beside the
// target holds the panel, which moves into the inner area over the target;
// the mascot moves down the target's side with it, out from under it.
TEST(StagingAtTarget, MovesTheMascotWithAPanelMovedIntoTheInnerArea) {
    Rect const small{{0, 0}, {1024, 768}};
    Staging const s = staging_for_phase(click_step_at(300, 60, 400, 640), true, small, {0, 0}, 1.0f, {}, 500, 382);
    expect_rect(s.panel, {500, 78, 1000, 460});
    EXPECT_EQ(s.pill_row()->min.y, 24.0f);
    EXPECT_EQ(s.mascot.x, 712.0f + 8.0f) << "pointing at the grown target's right side";
    EXPECT_NEAR(s.mascot.y, 564.6f, tolerance);
    EXPECT_TRUE(s.tail_below);
    EXPECT_NEAR(s.tail().max.y, s.mascot.bounds().min.y, tolerance) << "the tail reaches the mascot";
    EXPECT_FALSE(hides_mascot(s));
}

// Targets across screens of 1024 x 768 and larger, small and large, tall
// and wide, with short and long steps: the panel never hides the mascot,
// which points at the target; the panel and its pills stay in the inner
// area. A mascot beside a target away from the edges shows at least three
// quarters of its box (with the tallest panel on the smallest screen no pose
// beside some targets holds the whole mascot).
TEST(StagingAtTarget, NeverHidesTheMascotOnScreensOf1024By768OrLarger) {
    struct Target {
        char const* name;
        Vec2 size;
    };
    std::vector<std::string> faults;
    int stagings = 0;
    for (Vec2 const screen_size :
         {Vec2{1024, 768}, Vec2{1280, 800}, Vec2{1366, 768}, Vec2{1920, 1080}, Vec2{2560, 1440}}) {
        Rect const shown{{0, 0}, screen_size};
        Rect const inner{{24, 24}, {screen_size.x - 24, screen_size.y - 64}};
        Target const targets[] = {
            {"a small button", {40, 20}},
            {"a button", {120, 44}},
            {"a tall area", {400, 640}},
            {"a tall column", {40, 600}},
            {"a wide strip", {900, 40}},
            {"a large area", {700, 300}},
            {"a strip across the screen", {screen_size.x * 0.8f, 60}},
            {"a column down the screen", {200, screen_size.y * 0.85f}},
        };
        for (bool const pills : {false, true})
            for (float const panel_height : {160.0f, 382.0f, max_panel_height(shown, {}, pills)})
                for (Target const& target : targets)
                    for (int column = 0; column <= 8; ++column)
                        for (int row = 0; row <= 8; ++row) {
                            Vec2 const at{(screen_size.x - target.size.x) * static_cast<float>(column) / 8,
                                          (screen_size.y - target.size.y) * static_cast<float>(row) / 8};
                            Rect const grown_target = grown({at, at + target.size}, 12);
                            Staging const s = staging_at_target(grown_target, pills, shown, {}, 500, panel_height);
                            ++stagings;
                            auto const fault = [&](char const* what) {
                                std::ostringstream where;
                                where << target.name << " at " << at.x << ", " << at.y << " on " << screen_size.x
                                      << " x " << screen_size.y << ", panel " << panel_height
                                      << (pills ? " with pills" : "") << ": " << what;
                                faults.push_back(where.str());
                            };
                            if (hides_mascot(s))
                                fault("the panel hides the mascot");
                            if (distance({s.mascot.x, s.mascot.y}, grown_target) > 8.001f)
                                fault("the mascot points away from the target");
                            Rect const block = s.pills ? united(s.panel, *s.pill_row()) : s.panel;
                            if (!contains(inner, block))
                                fault("the panel or its pills leave the inner area");
                            Rect const mascot = s.mascot.bounds();
                            Rect const seen = intersected(mascot, shown);
                            bool const away_from_edges = contains(grown(shown, -60), Rect{at, at + target.size}) &&
                                                         target.size.x <= screen_size.x / 2;
                            if (away_from_edges &&
                                seen.width() * seen.height() < 0.75f * mascot.width() * mascot.height())
                                fault("the screen cuts the mascot");
                        }
    }
    EXPECT_GT(stagings, 15000);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

} // namespace
} // namespace mirtel::ui
