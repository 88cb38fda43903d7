#include "playback_queue.h"

#include "mirtel/support/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mirtel::cloud_speech_synthesizer {

namespace {

constexpr std::size_t kept_consumed_samples = 4096;

// Truncated; negative gives 0, and a position past any queue saturates.
std::size_t whole_samples(double position) {
    return support::round_saturating<std::size_t>(std::trunc(position));
}

} // namespace

float PlaybackQueue::next_sample() {
    std::size_t const k = whole_samples(position);
    if (samples.size() < 2 || k > samples.size() - 2)
        return 0.0f;
    float const a = samples[k];
    float const b = samples[k + 1];
    auto const fraction = static_cast<float>(position - static_cast<double>(k));
    position += step;
    if (std::size_t const consumed = whole_samples(position); consumed > kept_consumed_samples) {
        // A step of more than two samples can run past the end; then
        // everything goes, and the position keeps its distance beyond it.
        std::size_t const removed = std::min(consumed, samples.size());
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(removed));
        position -= static_cast<double>(removed);
    }
    return (b - a) * fraction + a;
}

bool PlaybackQueue::drained() const {
    return position + 1.0 >= static_cast<double>(samples.size());
}

} // namespace mirtel::cloud_speech_synthesizer
