#pragma once

#include "mirtel/audio/audio_system.h"
#include "mirtel/support/result.h"

#include "playback_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace mirtel::cloud_speech_synthesizer {

// Plays mono samples on the default output device, resampled to its rate,
// the same value on every channel. The audio layer's thread pulls from the
// queue; append and drained may be called from any one other thread.
// Destroying the player stops the output.
class PcmPlayer {
public:
    // Opens and starts the default output for samples at `sample_rate`. Once
    // `cancelled` is set, every further frame is silent. The failure's text
    // when there is no output, the output cannot be used, or the rate is 0
    // (which would never move through the samples).
    static support::Result<PcmPlayer> open(audio::AudioSystem& audio, std::uint32_t sample_rate,
                                           std::shared_ptr<std::atomic<bool> const> cancelled);

    void append(std::span<float const> samples);
    // Everything appended has been played.
    bool drained() const;

    // The queue and its lock, shared with the render callback.
    struct SharedQueue {
        std::mutex mutex;
        PlaybackQueue queue;
    };

private:
    PcmPlayer(std::shared_ptr<SharedQueue> queue, std::unique_ptr<audio::Stream> stream);

    std::shared_ptr<SharedQueue> queue_;
    std::unique_ptr<audio::Stream> stream_; // declared last: closed first
};

} // namespace mirtel::cloud_speech_synthesizer
