#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace mirtel::cloud_speech_synthesizer {

// One text being spoken. Both flags are shared by the synthesizer and the
// utterance's worker (and `cancelled` by the output callback); copies share
// them.
struct Utterance {
    // Set by stop: the output turns silent and the worker ends.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // Set by the worker as its very last step.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

// The utterance being spoken, if any: what speak, stop and is_speaking work
// on. Used on the session thread; its lock is held only for a moment.
class CurrentUtterance {
public:
    // Stops the current utterance and puts a new one in its place; the copy
    // returned is the worker's.
    Utterance replace();
    // Cancels the current utterance and forgets it, without waiting for it.
    void stop();
    // There is a current utterance and it has not finished.
    bool is_speaking() const;

private:
    mutable std::mutex mutex_;
    std::optional<Utterance> utterance_;
};

} // namespace mirtel::cloud_speech_synthesizer
