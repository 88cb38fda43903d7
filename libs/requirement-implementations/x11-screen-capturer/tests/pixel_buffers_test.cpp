#include "pixel_buffers.h"

#include <gtest/gtest.h>

namespace mirtel::x11_screen_capturer {
namespace {

TEST(PixelBuffers, ReuseTheLastDroppedBufferOfTheSameSizeOnly) {
    auto buffers = std::make_shared<PixelBuffers>();
    auto first = buffers->take(64);
    std::uint8_t const* const first_data = first->data();
    auto held = buffers->take(64);
    EXPECT_NE(held->data(), first_data) << "a held buffer is never handed out again";

    first.reset();
    auto again = buffers->take(64);
    EXPECT_EQ(again->data(), first_data);
    EXPECT_EQ(again->size(), 64u);

    again.reset();
    auto other_size = buffers->take(32);
    EXPECT_EQ(other_size->size(), 32u);

    // A buffer that outlives its pool is simply freed (checked by the sanitizers).
    buffers.reset();
    held.reset();
}

} // namespace
} // namespace mirtel::x11_screen_capturer
