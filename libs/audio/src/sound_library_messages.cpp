#include "sound_library_messages.h"

#include "mirtel/support/text.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// PortAudio's own, from src/common/pa_debugprint.h, which Debian does not
// install; its static archive defines it.
extern "C" {
using PaUtilLogCallback = void (*)(char const* log);
void PaUtil_SetDebugPrintFunction(PaUtilLogCallback callback);
}

namespace mirtel::audio {

namespace {

// A fixed buffer: ALSA and PortAudio may also report from the audio thread,
// which must not allocate.
constexpr std::size_t message_capacity = 512;
thread_local char last_message[message_capacity] = "";

void keep_alsa_message(char const* /*file*/, int /*line*/, char const* /*function*/, int error, char const* format,
                       ...) {
    va_list arguments;
    va_start(arguments, format);
    int const length = std::vsnprintf(last_message, message_capacity, format, arguments);
    va_end(arguments);
    if (error != 0 && length >= 0 && static_cast<std::size_t>(length) < message_capacity)
        std::snprintf(last_message + length, message_capacity - static_cast<std::size_t>(length), ": %s",
                      snd_strerror(error));
}

void keep_jack_error(char const* message) {
    std::snprintf(last_message, message_capacity, "%s", message);
}

void drop_jack_information(char const*) {}

// PortAudio notes each call below it that failed ("Expression '...' failed
// in 'src/hostapi/alsa/pa_linux_alsa.c', line: 1736"), right after the
// library's own message about it, which explains more: it is kept only in
// the absence of one.
void keep_portaudio_line(char const* line) {
    if (last_message[0] != '\0')
        return;
    std::size_t length = std::strlen(line);
    while (length > 0 && line[length - 1] == '\n')
        --length;
    std::snprintf(last_message, message_capacity, "%.*s", static_cast<int>(length), line);
}

} // namespace

void quiet_sound_libraries() {
    snd_lib_error_set_handler(keep_alsa_message);
    jack_set_error_function(keep_jack_error);
    jack_set_info_function(drop_jack_information);
    PaUtil_SetDebugPrintFunction(keep_portaudio_line);
}

void forget_sound_library_message() {
    last_message[0] = '\0';
}

std::string sound_library_message() {
    // The libraries' words quote outside text: device names from the user's
    // ALSA configuration.
    return support::with_control_characters_escaped(last_message);
}

} // namespace mirtel::audio
