#include "mirtel/support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mirtel::support {
namespace {

TEST(FillWithRandomBytes, FillsRequestsLargerThanOneCallOfTheSource) {
    std::vector<std::uint8_t> first(1000, 0);
    std::vector<std::uint8_t> second(1000, 0);
    ASSERT_TRUE(fill_with_random_bytes(first).has_value());
    ASSERT_TRUE(fill_with_random_bytes(second).has_value());
    EXPECT_NE(first, second);
    // A tail left unfilled would stay zero: 100 zero bytes in a row from a
    // random source do not happen.
    std::vector<std::uint8_t> const zeros(100, 0);
    EXPECT_EQ(std::ranges::search(first, zeros).begin(), first.end());
    EXPECT_TRUE(fill_with_random_bytes({}).has_value());
}

} // namespace
} // namespace mirtel::support
