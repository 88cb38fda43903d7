/*
 * Checks which display is picked from a listing, which text a listing without a usable display
 * gives, and how points become pixels. The listings are built by hand, so no X server is needed.
 */
#include "mirtel/primary_display/display_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::primary_display {
namespace {

// The size is the same for every display made here; x alone tells them apart, and the test
// recognises the chosen one by it.
ListedDisplay display_at(std::int32_t x, bool is_main = false) {
    return ListedDisplay{
        .is_main = is_main, .scale_factor = 1.0f, .x = x, .y = 0, .width_points = 100, .height_points = 50};
}

TEST(ChosenDisplay, IsTheFirstMainDisplayElseTheFirstOfAll) {
    struct Case {
        char const* what;
        std::vector<ListedDisplay> displays;
        std::int32_t chosen_x;
    };
    // In the first two rows the main display is not at the front, so simply taking the first would
    // fail. The last row has no main one and falls back to the front.
    Case const cases[] = {
        {"secondary, then main", {display_at(-100), display_at(0, true)}, 0},
        {"two main ones", {display_at(10), display_at(20, true), display_at(30, true)}, 20},
        {"none is main", {display_at(-100), display_at(0)}, -100},
    };
    for (Case const& c : cases) {
        support::Result<ListedDisplay> const chosen = chosen_display(c.displays);
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_EQ(chosen->x, c.chosen_x) << c.what;
    }
}

// The prefix goes only before the text of a listing that failed; an empty list is a successful
// listing and has its own message.
TEST(ChosenDisplay, NamesAnEmptyListAndAFailedOne) {
    EXPECT_EQ(chosen_display(std::vector<ListedDisplay>{}).error(), "there is no display");
    EXPECT_EQ(chosen_display(std::unexpected(std::string("XRandR lists no monitors"))).error(),
              "the primary display cannot be detected: XRandR lists no monitors");
    // The same error comes through primary_display_of with nothing added.
    EXPECT_EQ(primary_display_of(std::vector<ListedDisplay>{}).error(), "there is no display");
}

TEST(PrimaryDisplayOf, CountsPixelsRoundingHalvesAwayFromZero) {
    struct Case {
        float scale;
        std::uint32_t width_points;
        std::uint32_t height_points;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The halves 2047.5 and 4.5 become 2048 and 5; rounding halves to even would give 4 for the
    // second. In the last row 2 × 3.0e9 = 6.0e9 exceeds 32 bits and stops at 4294967295, while a
    // height of zero stays zero.
    Case const cases[] = {
        {2.0f, 1512, 982, 3024, 1964},
        {1.5f, 1365, 3, 2048, 5}, // 2047.5 and 4.5
        {1.0f, 1920, 1080, 1920, 1080},
        {3.0e9f, 2, 0, 4294967295u, 0},
    };
    for (Case const& c : cases) {
        // The position is off the origin on purpose of the check: it must not affect the size.
        support::Result<PrimaryDisplay> const display =
            primary_display_of(std::vector<ListedDisplay>{{.is_main = true,
                                                           .scale_factor = c.scale,
                                                           .x = -1280,
                                                           .y = 40,
                                                           .width_points = c.width_points,
                                                           .height_points = c.height_points}});
        ASSERT_TRUE(display);
        EXPECT_EQ(display->scale_factor, static_cast<double>(c.scale));
        EXPECT_EQ(display->width, c.width) << c.scale;
        EXPECT_EQ(display->height, c.height) << c.scale;
    }
}

} // namespace
} // namespace mirtel::primary_display
