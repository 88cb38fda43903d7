#pragma once

#include "mirtel/audio/audio_system.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirtel::cloud_speech_synthesizer::fakes {

// An audio system with one output device that the test describes, whose
// output buffers the test asks for, as the audio thread would. Any thread
// may call it; a buffer is never rendered once its stream is destroyed.
class FakeAudioSystem final : public audio::AudioSystem {
public:
    // No configuration: there is no output device.
    explicit FakeAudioSystem(std::optional<audio::StreamConfiguration> output);

    // Failures to give instead of a configuration, a stream, or a start.
    std::optional<std::string> configuration_error;
    std::optional<std::string> build_error;
    std::optional<std::string> play_error;

    // One buffer of `count` samples of the device's format, silent before the
    // render callback fills it; none when no stream is playing.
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

    // Waits (up to 10 s) until a stream plays.
    bool wait_until_playing();
    // A stream has been built and not yet destroyed.
    bool stream_exists() const;
    int streams_built() const;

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
        std::optional<audio::StreamConfiguration> output;
        audio::RenderCallback render;
        audio::ErrorCallback error;
        bool stream_exists = false;
        bool playing = false;
        int streams_built = 0;
    };

private:
    std::shared_ptr<State> state_;
};

} // namespace mirtel::cloud_speech_synthesizer::fakes
