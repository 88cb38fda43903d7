#pragma once

#include <string>

// What PortAudio and the libraries below it, ALSA and JACK, say on standard
// error. While PortAudio looks for devices they write dozens of lines there
// (cards that do not exist, a JACK server that does not run), and PortAudio
// writes its own when a sound server goes away under a running stream,
// which would bury the helper's own lines; so their messages are taken off
// standard error, and the last error one is kept, per thread, for a failure
// that it explains.
namespace mirtel::audio {

// Installs the handlers for the whole process. Call once, before
// Pa_Initialize.
void quiet_sound_libraries();

// Forgets the message kept on this thread, before a call whose failure it
// may explain.
void forget_sound_library_message();

// The last error message of ALSA or JACK on this thread since
// forget_sound_library_message(), or else PortAudio's; empty when there was
// none.
std::string sound_library_message();

} // namespace mirtel::audio
