#pragma once

#include "mirtel/audio/audio_system.h"
#include "mirtel/support/result.h"

#include <memory>

namespace mirtel::audio {

// The audio device layer on PortAudio (its ALSA host, which reaches
// PulseAudio through the ALSA pulse plugin). The first call initialises
// PortAudio for the whole process; it is never torn down, since detached
// threads may still play while the process exits. Later calls give the
// same outcome.
//
// PortAudio has no default sample format: every stream is F32 (PortAudio
// converts to the device's own format), with at most two channels.
support::Result<std::shared_ptr<AudioSystem>> portaudio_system();

} // namespace mirtel::audio
