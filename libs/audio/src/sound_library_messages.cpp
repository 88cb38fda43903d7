#include "sound_library_messages.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace mirtel::audio {

namespace {

// A fixed buffer: ALSA may also report from the audio thread, which must not
// allocate.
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

using JackMessageFunction = void (*)(char const*);
using JackMessageSetter = void (*)(JackMessageFunction);

// PortAudio loads libjack for its JACK host; Mirtel does not link it, so
// its setters are looked up where it is loaded.
void set_jack_function(char const* setter_name, JackMessageFunction function) {
    if (auto const setter = reinterpret_cast<JackMessageSetter>(dlsym(RTLD_DEFAULT, setter_name)))
        setter(function);
}

} // namespace

void quiet_sound_libraries() {
    snd_lib_error_set_handler(keep_alsa_message);
    set_jack_function("jack_set_error_function", keep_jack_error);
    set_jack_function("jack_set_info_function", drop_jack_information);
}

void forget_sound_library_message() {
    last_message[0] = '\0';
}

std::string sound_library_message() {
    return last_message;
}

} // namespace mirtel::audio
