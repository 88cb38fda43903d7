/*
 * Runs audio streams on PortAudio and passes its C callbacks on to the functions the caller
 * supplied. open_stream() fills a StreamCallbacks, gives PortAudio its address as user data, and
 * hands both the open stream and that block to a PortAudioStream, whose destructor closes the one
 * before freeing the other. Device lookups, opening, starting and closing all run under
 * portaudio_lock; the audio callbacks do not take it. Where a failure is reported with PortAudio's
 * text, the message kept on the thread is forgotten just before the call, so that the text names
 * only that call's cause.
 */
#include "mirtel/audio/portaudio_system.h"

#include "sound_library_messages.h"

#include "mirtel/support/numeric.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include <portaudio.h>

namespace mirtel::audio {

namespace {

// PortAudio's open, start and close calls are not thread-safe, and the
// microphone and the voice open and close streams from threads of their own.
std::mutex portaudio_lock;

// The text of a failed PortAudio call, followed by what ALSA or JACK said
// during it, which is often the cause ("Unknown PCM default").
std::string portaudio_error_text(PaError error) {
    std::string text = Pa_GetErrorText(error);
    // For this code PortAudio's own text says only that the host failed, so the host's text
    // replaces it, unless that is missing or empty.
    if (error == paUnanticipatedHostError) {
        PaHostErrorInfo const* host_error = Pa_GetLastHostErrorInfo();
        if (host_error != nullptr && host_error->errorText != nullptr && host_error->errorText[0] != '\0')
            text = host_error->errorText;
    }
    // Holds only if the caller ran forget_sound_library_message() on this same thread before the
    // failed call; otherwise an older, unrelated message would be appended as the cause.
    if (std::string const cause = sound_library_message(); !cause.empty())
        text += ": " + cause;
    return text;
}

// PortAudio has no constant for I64, F64 or the unsigned formats wider than 8 bits; these give
// nullopt, which open_stream() turns into an error.
std::optional<PaSampleFormat> portaudio_format(SampleFormat format) {
    switch (format) {
    case SampleFormat::F32: return paFloat32;
    case SampleFormat::I32: return paInt32;
    case SampleFormat::I24: return paInt24;
    case SampleFormat::I16: return paInt16;
    case SampleFormat::I8: return paInt8;
    case SampleFormat::U8: return paUInt8;
    default: return std::nullopt;
    }
}

enum class Direction {
    Input,
    Output
};

// What one stream's PortAudio callbacks reach through their user data. Owned
// by the stream object, which closes the PortAudio stream before letting go.
struct StreamCallbacks {
    // Set for output streams only, as `data` is for input streams only. The other one stays empty
    // and would throw if called, so open_stream() must pair each direction with its own PortAudio
    // callback.
    RenderCallback render;
    DataCallback data;
    ErrorCallback error;
    SampleFormat format = SampleFormat::F32;
    // One sample for every channel. Like `format`, it is set before the stream opens and not
    // changed afterwards, so the audio thread reads it without a lock.
    std::size_t frame_size = 0; // bytes
    // Atomic because the thread that destroys the stream writes it while PortAudio's thread may be
    // reading it in report_unexpected_end().
    std::atomic<bool> closing = false;
};

// PortAudio counts in frames, the callback's span in bytes: 256 frames of stereo F32 are 256 * 8 =
// 2048 bytes. Being noexcept, it ends the program if the render function throws, rather than
// unwinding through PortAudio's C code.
int render_output(void const*, void* output, unsigned long frames, PaStreamCallbackTimeInfo const*,
                  PaStreamCallbackFlags, void* user_data) noexcept {
    auto& callbacks = *static_cast<StreamCallbacks*>(user_data);
    std::span buffer(static_cast<std::byte*>(output), frames * callbacks.frame_size);
    // Must come before render(): RenderCallback promises a buffer already silent, so a callback
    // that runs out of sound may leave the rest untouched.
    fill_with_silence(buffer, callbacks.format);
    callbacks.render(buffer);
    return paContinue;
}

int deliver_input(void const* input, void*, unsigned long frames, PaStreamCallbackTimeInfo const*,
                  PaStreamCallbackFlags, void* user_data) noexcept {
    auto& callbacks = *static_cast<StreamCallbacks*>(user_data);
    // A null input carries no samples, so the block is skipped and the recording goes on.
    if (input != nullptr)
        callbacks.data(std::span(static_cast<std::byte const*>(input), frames * callbacks.frame_size));
    return paContinue;
}

// Our callbacks never end a stream, and closing marks the stream first, so
// a stream that finishes unmarked was ended by the host.
void report_unexpected_end(void* user_data) noexcept {
    auto& callbacks = *static_cast<StreamCallbacks*>(user_data);
    if (!callbacks.closing)
        callbacks.error("the audio stream stopped");
}

// Owns the open PortAudio stream together with the callback block whose address PortAudio holds.
// The block lives on the heap, so moving its unique_ptr in here leaves that address valid.
class PortAudioStream final : public Stream {
public:
    PortAudioStream(PaStream* stream, std::unique_ptr<StreamCallbacks> callbacks)
        : stream_(stream), callbacks_(std::move(callbacks)) {}
    // A copy would close the same PortAudio stream a second time.
    PortAudioStream(PortAudioStream const&) = delete;
    PortAudioStream& operator=(PortAudioStream const&) = delete;

    ~PortAudioStream() override {
        // Before the close, which ends a running stream and can so trigger
        // report_unexpected_end(); unmarked, an ordinary close would be reported as a failure.
        callbacks_->closing = true;
        std::lock_guard lock(portaudio_lock);
        // callbacks_ is destroyed only after this body, so the block outlasts the last callback.
        // Closing waits for the audio thread with the lock held: a callback must therefore not
        // open, start or close streams itself.
        Pa_CloseStream(stream_);
    }

    support::Result<void> play() override {
        std::lock_guard lock(portaudio_lock);
        forget_sound_library_message();
        if (PaError const error = Pa_StartStream(stream_); error != paNoError)
            return std::unexpected("the audio stream cannot start: " + portaudio_error_text(error));
        return {};
    }

private:
    PaStream* stream_;
    std::unique_ptr<StreamCallbacks> callbacks_;
};

// Keeps no state of its own: devices are PortAudio's indices and the lock is global, so several
// instances can be used side by side.
class PortAudioSystem final : public AudioSystem {
public:
    std::optional<Device> default_output_device() override {
        std::lock_guard lock(portaudio_lock);
        return device_or_none(Pa_GetDefaultOutputDevice());
    }

    support::Result<StreamConfiguration> default_output_configuration(Device device) override {
        return default_configuration(device, Direction::Output);
    }

    support::Result<std::unique_ptr<Stream>> build_output_stream(Device device,
                                                                 StreamConfiguration const& configuration,
                                                                 RenderCallback render, ErrorCallback error) override {
        auto callbacks = std::make_unique<StreamCallbacks>();
        callbacks->render = std::move(render);
        callbacks->error = std::move(error);
        return open_stream(device, configuration, Direction::Output, std::move(callbacks));
    }

    std::optional<Device> default_input_device() override {
        std::lock_guard lock(portaudio_lock);
        return device_or_none(Pa_GetDefaultInputDevice());
    }

    support::Result<StreamConfiguration> default_input_configuration(Device device) override {
        return default_configuration(device, Direction::Input);
    }

    support::Result<std::unique_ptr<Stream>> build_input_stream(Device device, StreamConfiguration const& configuration,
                                                                DataCallback data, ErrorCallback error) override {
        auto callbacks = std::make_unique<StreamCallbacks>();
        callbacks->data = std::move(data);
        callbacks->error = std::move(error);
        return open_stream(device, configuration, Direction::Input, std::move(callbacks));
    }

private:
    // paNoDevice is how PortAudio says that there is no default; it must not travel on as a
    // Device, whose index is later used for lookups.
    static std::optional<Device> device_or_none(PaDeviceIndex index) {
        if (index == paNoDevice)
            return std::nullopt;
        return Device{index};
    }

    static support::Result<StreamConfiguration> default_configuration(Device device, Direction direction) {
        std::lock_guard lock(portaudio_lock);
        PaDeviceInfo const* info = Pa_GetDeviceInfo(device.index);
        // The index comes from an earlier call, so it is checked again here; null means that
        // PortAudio knows no such device. The info belongs to PortAudio and is not freed.
        if (info == nullptr)
            return std::unexpected("the audio device is gone");
        int const max_channels = direction == Direction::Input ? info->maxInputChannels : info->maxOutputChannels;
        if (max_channels < 1)
            return std::unexpected(direction == Direction::Input ? "the audio device has no input channels"
                                                                 : "the audio device has no output channels");
        // A device with 8 channels gives 2, a mono one stays at 1. PortAudio states the rate as a
        // double, hence the rounding.
        return StreamConfiguration{.format = SampleFormat::F32,
                                   .channels = static_cast<std::uint16_t>(std::min(max_channels, 2)),
                                   .sample_rate = support::round_saturating<std::uint32_t>(info->defaultSampleRate)};
    }

    static support::Result<std::unique_ptr<Stream>> open_stream(Device device, StreamConfiguration const& configuration,
                                                                Direction direction,
                                                                std::unique_ptr<StreamCallbacks> callbacks) {
        // Checked ahead of the lock, since it needs nothing from PortAudio. On this and every
        // later failure the callbacks are freed on return, with no stream left that points to
        // them.
        std::optional<PaSampleFormat> const format = portaudio_format(configuration.format);
        if (!format)
            return std::unexpected("the audio stream cannot use the sample format " +
                                   std::string(sample_format_name(configuration.format)));
        callbacks->format = configuration.format;
        // For stereo F32 this is 4 * 2 = 8 bytes.
        callbacks->frame_size = sample_size(configuration.format) * configuration.channels;

        std::lock_guard lock(portaudio_lock);
        PaDeviceInfo const* info = Pa_GetDeviceInfo(device.index);
        if (info == nullptr)
            return std::unexpected("the audio device is gone");
        bool const input = direction == Direction::Input;
        PaStreamParameters const parameters{
            .device = device.index,
            .channelCount = configuration.channels,
            .sampleFormat = *format,
            // Speech and recording care more about gaps than about delay.
            .suggestedLatency = input ? info->defaultHighInputLatency : info->defaultHighOutputLatency,
            .hostApiSpecificStreamInfo = nullptr,
        };
        PaStream* stream = nullptr;
        forget_sound_library_message();
        // A null side makes the stream one-way. With the frame count unspecified, the size of a
        // block is PortAudio's choice and may change from one callback to the next, so callbacks
        // must go by the span's size.
        PaError const error = Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                                            configuration.sample_rate, paFramesPerBufferUnspecified, paNoFlag,
                                            input ? deliver_input : render_output, callbacks.get());
        if (error != paNoError)
            return std::unexpected("the audio stream cannot open: " + portaudio_error_text(error));
        // PortAudio accepts this callback only while the stream is stopped, so it is set here,
        // before play() can be called.
        Pa_SetStreamFinishedCallback(stream, report_unexpected_end);
        return std::make_unique<PortAudioStream>(stream, std::move(callbacks));
    }
};

} // namespace

support::Result<std::shared_ptr<AudioSystem>> portaudio_system() {
    // The failure's text is made at once, on the thread whose call failed,
    // where the libraries' message about it is kept.
    static support::Result<void> const initialised = []() -> support::Result<void> {
        std::lock_guard lock(portaudio_lock);
        // Ahead of Pa_Initialize, which already searches for devices and makes the libraries write
        // their messages.
        quiet_sound_libraries();
        forget_sound_library_message();
        if (PaError const error = Pa_Initialize(); error != paNoError)
            return std::unexpected("PortAudio cannot start: " + portaudio_error_text(error));
        return {};
    }();
    // The static is initialised once, with other threads waiting for it, and a failure is kept
    // too: later calls return the same text without trying again.
    if (!initialised)
        return std::unexpected(initialised.error());
    return std::make_shared<PortAudioSystem>();
}

} // namespace mirtel::audio
