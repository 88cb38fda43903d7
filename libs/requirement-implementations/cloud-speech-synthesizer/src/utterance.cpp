/*
 * Tracks the current utterance through flags shared with its worker, under one mutex.
 */
#include "utterance.h"

namespace mirtel::cloud_speech_synthesizer {

Utterance CurrentUtterance::replace() {
    // Called before the lock is taken, because stop locks the same non-recursive mutex.
    stop();
    Utterance utterance;
    std::lock_guard lock(mutex_);
    utterance_ = utterance;
    return utterance;
}

void CurrentUtterance::stop() {
    std::lock_guard lock(mutex_);
    if (utterance_) {
        *utterance_->cancelled = true;
        utterance_.reset();
    }
}

bool CurrentUtterance::is_speaking() const {
    std::lock_guard lock(mutex_);
    return utterance_ && !*utterance_->finished;
}

} // namespace mirtel::cloud_speech_synthesizer
