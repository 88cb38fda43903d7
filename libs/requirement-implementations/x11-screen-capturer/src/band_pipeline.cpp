#include "band_pipeline.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace mirtel::x11_screen_capturer {

namespace {

// The count of bands read, or this once a read failed: one value, so that
// a converter waiting for a band also wakes when there will be none.
constexpr std::size_t reading_failed = static_cast<std::size_t>(-1);

struct Progress {
    std::atomic<std::size_t> read{0};
    std::atomic<std::size_t> next_to_convert{0};
};

void convert_ready_bands(Progress& progress, std::size_t band_count, std::function<void(std::size_t)> const& convert) {
    for (std::size_t band; (band = progress.next_to_convert.fetch_add(1)) < band_count;) {
        for (std::size_t read = progress.read.load(); read <= band; read = progress.read.load())
            progress.read.wait(read);
        if (progress.read.load() == reading_failed)
            return;
        convert(band);
    }
}

} // namespace

support::Result<void> read_and_convert_in_bands(std::size_t band_count,
                                                std::function<support::Result<void>(std::size_t)> const& read,
                                                std::function<void(std::size_t)> const& convert) {
    Progress progress;
    std::optional<std::jthread> helper;
    try {
        helper.emplace([&] { convert_ready_bands(progress, band_count, convert); });
    } catch (std::system_error const&) {
        // No helper: the loop below converts after reading.
    }
    support::Result<void> outcome;
    for (std::size_t band = 0; band < band_count && outcome; ++band) {
        outcome = read(band);
        progress.read.store(outcome ? band + 1 : reading_failed);
        progress.read.notify_all();
    }
    if (outcome)
        convert_ready_bands(progress, band_count, convert);
    return outcome;
}

} // namespace mirtel::x11_screen_capturer
