/*
 * Carries a worker from the service's answer to the end of its utterance: decode, open the output,
 * queue everything, then poll. The player is local, so each way out of the function closes the
 * output.
 */
#include "speech_playback.h"

#include "pcm_player.h"
#include "speech_samples.h"

#include "mirtel/support/standard_error.h"

#include <chrono>
#include <thread>

namespace mirtel::cloud_speech_synthesizer {

namespace {

constexpr auto polling_interval = std::chrono::milliseconds(20);

} // namespace

support::Result<void> play_speech(audio::AudioSystem& audio, cloud_protocol::Speech const& speech,
                                  std::shared_ptr<std::atomic<bool> const> const& cancelled) {
    if (*cancelled)
        return {};
    // Decoding first means that bad audio text is refused without opening a device.
    std::vector<float> const samples = MIRTEL_TRY(speech_samples(speech.pcm16_base64));
    PcmPlayer player = MIRTEL_TRY(PcmPlayer::open(audio, speech.sample_rate, cancelled));
    player.append(samples);
    // Both conditions are needed: a cancelled callback stops consuming the queue.
    while (!*cancelled && !player.drained())
        std::this_thread::sleep_for(polling_interval);
    return {};
}

// The message comes before the flag, so whoever sees the utterance finished can already read it.
void finish_utterance(Utterance const& utterance, support::Result<void> const& outcome) {
    if (!outcome)
        support::write_diagnostic("the voice cannot speak: " + outcome.error());
    *utterance.finished = true;
}

} // namespace mirtel::cloud_speech_synthesizer
