#pragma once

#include "mirtel/audio/audio_system.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirtel::device_microphone::fakes {

// An audio system with one input device that the test describes, whose
// blocks the test delivers as the audio thread would. Any thread may call it.
class FakeAudioSystem final : public audio::AudioSystem {
public:
    // No configuration: there is no input device.
    explicit FakeAudioSystem(std::optional<audio::StreamConfiguration> input);

    // Failures to give instead of a configuration, a stream, or a start.
    std::optional<std::string> configuration_error;
    std::optional<std::string> build_error;
    std::optional<std::string> play_error;

    // Building a stream waits until open_device() (a device slow to open).
    void hold_device_closed();
    void open_device();

    // Hands `samples` to the playing stream's data callback as one block of
    // raw bytes; false when no stream is playing.
    template <class Sample>
    bool deliver(std::vector<Sample> const& samples) {
        std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
        if (!samples.empty())
            std::memcpy(bytes.data(), samples.data(), bytes.size());
        return deliver_bytes(bytes);
    }
    bool deliver_bytes(std::span<std::byte const> block);
    // Calls the playing stream's error callback.
    void fail_stream(std::string_view error);

    // Waits (up to 10 s) until a stream has been built and destroyed again.
    bool wait_until_stream_closed();
    bool stream_exists() const;
    bool playing() const;

    std::optional<audio::Device> default_output_device() override;
    support::Result<audio::StreamConfiguration> default_output_configuration(audio::Device device) override;
    support::Result<std::unique_ptr<audio::Stream>> build_output_stream(audio::Device device,
                                                                        audio::StreamConfiguration const& configuration,
                                                                        audio::RenderCallback render,
                                                                        audio::ErrorCallback error) override;
    std::optional<audio::Device> default_input_device() override;
    support::Result<audio::StreamConfiguration> default_input_configuration(audio::Device device) override;
    support::Result<std::unique_ptr<audio::Stream>> build_input_stream(audio::Device device,
                                                                       audio::StreamConfiguration const& configuration,
                                                                       audio::DataCallback data,
                                                                       audio::ErrorCallback error) override;

    // What the fake and its streams share.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<audio::StreamConfiguration> input;
        audio::DataCallback data;
        audio::ErrorCallback error;
        bool device_held_closed = false;
        bool stream_exists = false;
        bool stream_closed = false;
        bool playing = false;
    };

private:
    std::shared_ptr<State> state_;
};

} // namespace mirtel::device_microphone::fakes
