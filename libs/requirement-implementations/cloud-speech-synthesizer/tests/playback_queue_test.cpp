/*
 * Steps a queue by hand, with no audio device: a test sets the samples, the position and the step
 * (speech samples per output sample), takes samples and then looks at the position and at what the
 * queue still holds. The release tests matter because dropping consumed samples must also move the
 * position back by the same amount.
 */
#include "playback_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirtel::cloud_speech_synthesizer {
namespace {

std::vector<float> next_samples(PlaybackQueue& queue, int count) {
    std::vector<float> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(queue.next_sample());
    return samples;
}

TEST(PlaybackQueue, InterpolatesSpeechAt24000HzFor48000Hz) {
    PlaybackQueue queue{.samples = {0.0f, 1.0f, 0.5f}, .position = 0.0, .step = 0.5};
    EXPECT_EQ(next_samples(queue, 4), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.75f}));
    EXPECT_EQ(queue.position, 2.0);
    EXPECT_TRUE(queue.drained());
    // No sample 3 to interpolate towards: silence, and the position stays.
    EXPECT_EQ(next_samples(queue, 2), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(queue.position, 2.0);
}

TEST(PlaybackQueue, PlaysEverySampleButTheLastAtTheSameRate) {
    PlaybackQueue queue{.samples = {0.25f, -0.5f, 0.75f, 1.0f}, .position = 0.0, .step = 1.0};
    EXPECT_FALSE(queue.drained());
    EXPECT_EQ(next_samples(queue, 4), (std::vector<float>{0.25f, -0.5f, 0.75f, 0.0f}));
    EXPECT_TRUE(queue.drained());
}

TEST(PlaybackQueue, ReleasesConsumedSamplesOnceMoreThan4096) {
    PlaybackQueue queue{.samples = std::deque<float>(5000, 0.5f), .position = 0.0, .step = 0.5};
    // 8193 half steps end at 4096.5. That is 4096 whole samples consumed, which is not yet more
    // than 4096, so nothing is released.
    next_samples(queue, 8193);
    EXPECT_EQ(queue.position, 4096.5);
    EXPECT_EQ(queue.samples.size(), 5000U);
    next_samples(queue, 1); // the position reaches 4097.0
    EXPECT_EQ(queue.position, 0.0);
    EXPECT_EQ(queue.samples.size(), 5000U - 4097U);
}

TEST(PlaybackQueue, ReleasesAtMostEverySampleWhenAStepRunsPastTheEnd) {
    PlaybackQueue queue{.samples = std::deque<float>(4200, 0.5f), .position = 0.0, .step = 5000.0};
    // One step goes from 0 to 5000, past all 4200 samples. Releasing those 4200 leaves the
    // position at 5000 - 4200 = 800, beyond the now empty queue.
    EXPECT_EQ(queue.next_sample(), 0.5f);
    EXPECT_TRUE(queue.samples.empty());
    EXPECT_EQ(queue.position, 800.0);
    EXPECT_TRUE(queue.drained());
    EXPECT_EQ(queue.next_sample(), 0.0f);
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
