#pragma once

#include "mirtel/audio/audio_system.h"
#include "mirtel/cloud_protocol/voice.h"
#include "mirtel/support/result.h"

#include "utterance.h"

#include <atomic>
#include <memory>

// The parts of an utterance's worker around the speech call.
namespace mirtel::cloud_speech_synthesizer {

// What the worker does with the service's answer, on its own thread: nothing
// when the utterance was cancelled meanwhile; otherwise the speech is played
// on the default output until it has all been played or the utterance is
// cancelled (looked at every 20 ms), and the output is closed. The failure's
// text, if any.
support::Result<void> play_speech(audio::AudioSystem& audio, cloud_protocol::Speech const& speech,
                                  std::shared_ptr<std::atomic<bool> const> const& cancelled);

// The worker's last steps: a failure is written to standard error, then the
// utterance is marked finished.
void finish_utterance(Utterance const& utterance, support::Result<void> const& outcome);

} // namespace mirtel::cloud_speech_synthesizer
