#pragma once

#include "mirtel/audio/audio_system.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::audio::test_fixtures {

// The default devices of a FakeAudioSystem; no configuration: no such device.
struct FakeDevices {
    std::optional<StreamConfiguration> input = std::nullopt;
    std::optional<StreamConfiguration> output = std::nullopt;
};

// An audio system whose default devices the test describes. The test plays
// the audio thread: it delivers the input stream's blocks and asks for the
// output stream's buffers. Any thread may call it; one stream exists at a
// time, and no callback of a stream runs once the stream is destroyed.
class FakeAudioSystem final : public AudioSystem {
public:
    explicit FakeAudioSystem(FakeDevices devices);

    // Failures to give instead of a configuration, a stream, or a start.
    std::optional<std::string> configuration_error;
    std::optional<std::string> build_error;
    std::optional<std::string> play_error;

    // Building a stream waits until open_device() (a device slow to open).
    void hold_device_closed();
    void open_device();

    // Hands `samples` to the playing input stream's data callback as one
    // block of raw bytes; false when no input stream is playing.
    template <class Sample>
    bool deliver(std::vector<Sample> const& samples) {
        std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
        if (!samples.empty())
            std::memcpy(bytes.data(), samples.data(), bytes.size());
        return deliver_bytes(bytes);
    }
    bool deliver_bytes(std::span<std::byte const> block);

    // One buffer of `count` samples of the output device's format, silent
    // before the render callback fills it; none when no output stream is
    // playing.
    template <class Sample>
    std::optional<std::vector<Sample>> render(std::size_t count) {
        std::vector<std::byte> bytes(count * sizeof(Sample));
        if (!render_bytes(bytes))
            return std::nullopt;
        std::vector<Sample> samples(count);
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        return samples;
    }
    bool render_bytes(std::span<std::byte> buffer);

    // Calls the playing stream's error callback.
    void fail_stream(std::string_view error);

    // Wait (up to 10 s) until a stream plays, or until one has been built
    // and destroyed again.
    bool wait_until_playing();
    bool wait_until_stream_closed();
    // A stream has been built and not yet destroyed.
    bool stream_exists() const;
    bool playing() const;
    int streams_built() const;

    std::optional<Device> default_output_device() override;
    support::Result<StreamConfiguration> default_output_configuration(Device device) override;
    support::Result<std::unique_ptr<Stream>> build_output_stream(Device device,
                                                                 StreamConfiguration const& configuration,
                                                                 RenderCallback render, ErrorCallback error) override;
    std::optional<Device> default_input_device() override;
    support::Result<StreamConfiguration> default_input_configuration(Device device) override;
    support::Result<std::unique_ptr<Stream>> build_input_stream(Device device, StreamConfiguration const& configuration,
                                                                DataCallback data, ErrorCallback error) override;

    // What the fake and its streams share.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        FakeDevices devices;
        DataCallback data;
        RenderCallback render;
        ErrorCallback error;
        bool device_held_closed = false;
        bool stream_exists = false;
        bool stream_closed = false;
        bool playing = false;
        int streams_built = 0;
    };

private:
    // The input or the output, each through the same steps.
    using Direction = std::optional<StreamConfiguration> FakeDevices::*;

    std::optional<Device> default_device(Direction direction, int index);
    support::Result<StreamConfiguration> default_configuration(Direction direction, std::string_view absent);
    // Waits for the device to open, then builds the stream unless the test
    // asked for a failure.
    support::Result<std::unique_ptr<Stream>> build_stream(Direction direction, std::string_view absent,
                                                          DataCallback data, RenderCallback render,
                                                          ErrorCallback error);

    std::shared_ptr<State> state_;
};

} // namespace mirtel::audio::test_fixtures
