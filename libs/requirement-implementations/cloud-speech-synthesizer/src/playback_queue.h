#pragma once

#include <deque>

namespace mirtel::cloud_speech_synthesizer {

// The speech waiting to be played, read at the device's rate by linear
// interpolation between the speech's samples. It has no lock of its own: the
// player guards it.
struct PlaybackQueue {
    std::deque<float> samples; // mono, at the speech's rate
    double position = 0.0;     // read position in samples from the front
    double step = 0.0;         // speech rate ÷ device rate

    // The next device-rate sample, or 0.0 (and no advance) when there are no
    // two samples left to interpolate between. Consumed samples are released
    // in blocks of more than 4096, so the front is not shifted every time.
    float next_sample();

    // No two samples are left to interpolate between.
    bool drained() const;
};

} // namespace mirtel::cloud_speech_synthesizer
