#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

// The audio device layer that the microphone and the speech player share:
// the default devices, their default stream configuration, and streams of
// interleaved samples in the device's format fed or drained by callbacks on
// the audio thread. PortAudio in the program (portaudio_system.h), a fake in
// tests.
namespace mirtel::audio {

enum class SampleFormat : std::uint8_t {
    I8,
    I16,
    I24,
    I32,
    I64,
    U8,
    U16,
    U24,
    U32,
    U64,
    F32,
    F64
};

// "I16", "F32" and so on.
std::string_view sample_format_name(SampleFormat format);
// Bytes per sample; I24 and U24 are packed in three bytes.
std::size_t sample_size(SampleFormat format);
// Silence in `format`: zero, or the middle of the range for unsigned formats.
// A last partial sample is left as it is.
void fill_with_silence(std::span<std::byte> buffer, SampleFormat format);

struct StreamConfiguration {
    SampleFormat format = SampleFormat::F32;
    std::uint16_t channels = 0;    // at least 1
    std::uint32_t sample_rate = 0; // Hz

    bool operator==(StreamConfiguration const&) const = default;
};

// A device of the AudioSystem that named it.
struct Device {
    int index = 0;

    bool operator==(Device const&) const = default;
};

// Called on the audio thread with the next buffer to play: interleaved
// samples in the stream's format, already filled with silence.
using RenderCallback = std::function<void(std::span<std::byte> buffer)>;
// Called on the audio thread with each block recorded: interleaved samples in
// the stream's format.
using DataCallback = std::function<void(std::span<std::byte const> block)>;
// Called on the audio thread when the stream fails while it runs.
using ErrorCallback = std::function<void(std::string_view error)>;

// A running or ready stream. Destroying it stops and closes it; no callback
// runs once the destructor has returned.
class Stream {
public:
    virtual ~Stream() = default;
    virtual support::Result<void> play() = 0;
};

// Safe to use from any thread. Every failure is a text from the layer,
// meant to be passed on as it is or behind the caller's context.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // No device (not an error) when the system has no default output.
    virtual std::optional<Device> default_output_device() = 0;
    virtual support::Result<StreamConfiguration> default_output_configuration(Device device) = 0;
    // A stream with the device's default buffer size, not yet playing.
    virtual support::Result<std::unique_ptr<Stream>> build_output_stream(Device device,
                                                                         StreamConfiguration const& configuration,
                                                                         RenderCallback render,
                                                                         ErrorCallback error) = 0;

    virtual std::optional<Device> default_input_device() = 0;
    virtual support::Result<StreamConfiguration> default_input_configuration(Device device) = 0;
    virtual support::Result<std::unique_ptr<Stream>> build_input_stream(Device device,
                                                                        StreamConfiguration const& configuration,
                                                                        DataCallback data, ErrorCallback error) = 0;
};

} // namespace mirtel::audio
