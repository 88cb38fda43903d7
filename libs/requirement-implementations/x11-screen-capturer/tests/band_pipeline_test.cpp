/*
 * Runs read_and_convert_in_bands with callbacks that log into a Record, and checks the log after
 * the run returns. The read callback raises a counter after each success and the convert callback
 * compares its band with it, so a conversion that comes too early leaves a trace. One test lets
 * every read succeed, the other makes band 3 of 8 fail.
 */
#include "band_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace mirtel::x11_screen_capturer {
namespace {

// What a pipeline run did, from both of its threads.
struct Record {
    std::atomic<std::size_t> reads{0};
    std::mutex mutex;
    std::vector<int> conversions; // per band
    bool converted_before_read = false;

    explicit Record(std::size_t bands) : conversions(bands, 0) {}

    support::Result<void> read(std::size_t band, std::size_t failing_band) {
        EXPECT_EQ(band, reads.load()) << "bands are read in order";
        // A failing band returns before the counter moves, so reads stays at the number of bands
        // read successfully.
        if (band == failing_band)
            return std::unexpected(std::string("no band ") + std::to_string(band));
        reads.store(band + 1);
        return {};
    }

    void convert(std::size_t band) {
        std::lock_guard lock(mutex);
        // With reads at 3, bands 0 to 2 are ready and band 3 is too early; once set, the flag
        // stays set.
        converted_before_read = converted_before_read || band >= reads.load();
        ++conversions[band];
    }
};

TEST(ReadAndConvertInBands, ConvertsEveryBandOnceAfterItsRead) {
    for (std::size_t const bands : {1u, 2u, 8u, 100u}) {
        Record record(bands);
        // The band count doubles as the failing band: indexes stop one short of it, so no read
        // fails.
        support::Result<void> const outcome = read_and_convert_in_bands(
            bands, [&](std::size_t band) { return record.read(band, bands); },
            [&](std::size_t band) { record.convert(band); });
        ASSERT_TRUE(outcome) << bands;
        EXPECT_EQ(record.conversions, std::vector<int>(bands, 1)) << bands;
        EXPECT_FALSE(record.converted_before_read) << bands;
    }
}

TEST(ReadAndConvertInBands, StopsAtTheFirstFailedReadAndConvertsNoUnreadBand) {
    Record record(8);
    support::Result<void> const outcome = read_and_convert_in_bands(
        8, [&](std::size_t band) { return record.read(band, 3); }, [&](std::size_t band) { record.convert(band); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "no band 3");
    EXPECT_EQ(record.reads.load(), 3u);
    EXPECT_FALSE(record.converted_before_read);
    for (std::size_t band = 3; band < 8; ++band)
        EXPECT_EQ(record.conversions[band], 0) << band;
}

} // namespace
} // namespace mirtel::x11_screen_capturer
