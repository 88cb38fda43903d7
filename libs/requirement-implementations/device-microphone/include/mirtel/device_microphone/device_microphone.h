#pragma once

#include "mirtel/audio/audio_system.h"
#include "mirtel/session/requirement_interfaces.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace mirtel::device_microphone {

struct RecordingSamples;
class RecordingThreadLink;

// Records the default input device. Each recording has a thread of its own
// that opens the device and keeps the input stream alive until the
// recording is finished or dropped; the audio layer's callback thread mixes
// each block to mono into a buffer shared with the recording. Made on the
// main thread and then called on the session thread only.
class DeviceMicrophone final : public session::Microphone {
public:
    static constexpr std::chrono::milliseconds default_open_limit = std::chrono::seconds(5);

    // `open_limit` is how long start_recording() waits for the device.
    explicit DeviceMicrophone(std::shared_ptr<audio::AudioSystem> audio,
                              std::chrono::milliseconds open_limit = default_open_limit);

    // Blocks until the device records, or fails, or open_limit has passed
    // ("the microphone did not open"; a device that opens later is closed at
    // once).
    session::RequirementResult<std::unique_ptr<session::Recording>> start_recording() override;

private:
    std::shared_ptr<audio::AudioSystem> audio_;
    std::chrono::milliseconds open_limit_;
};

// A running recording, on the session thread. Finishing or dropping it waits
// until its thread has closed the input stream.
class DeviceRecording final : public session::Recording {
public:
    DeviceRecording(std::shared_ptr<RecordingSamples> samples, std::shared_ptr<RecordingThreadLink> thread,
                    std::uint32_t sample_rate);
    ~DeviceRecording() override;
    DeviceRecording(DeviceRecording const&) = delete;
    DeviceRecording& operator=(DeviceRecording const&) = delete;

    // The loudness of the last tenth of a second.
    float level() override;
    // Stops the input and hands over everything recorded, at the device's rate.
    session::RecordedAudio finish() override;

private:
    void stop_and_wait();

    std::shared_ptr<RecordingSamples> samples_;
    std::shared_ptr<RecordingThreadLink> thread_;
    std::uint32_t sample_rate_;
};

} // namespace mirtel::device_microphone
