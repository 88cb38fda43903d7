/*
 * Stands in for an audio system with one input device and lets a test play the part of the audio
 * thread. build_input_stream stores the callbacks in a State shared with the FakeStream it
 * returns, play() marks it playing, and deliver_bytes and fail_stream then call those callbacks on
 * the test's thread. The stream's destructor clears them again. State is guarded by its mutex, and
 * its condition variable announces the device opening and the stream closing.
 */
#include "fake_audio_system.h"

#include <chrono>
#include <utility>

namespace mirtel::device_microphone::fakes {

namespace {

class FakeStream final : public audio::Stream {
public:
    FakeStream(std::shared_ptr<FakeAudioSystem::State> state, std::optional<std::string> play_error)
        : state_(std::move(state)), play_error_(std::move(play_error)) {}

    // Takes the mutex that deliver_bytes and fail_stream hold during a callback, so destruction
    // waits for a running callback and none starts afterwards. Dropping the callbacks also
    // releases whatever they captured.
    ~FakeStream() override {
        std::lock_guard lock(state_->mutex);
        state_->stream_exists = false;
        state_->stream_closed = true;
        state_->playing = false;
        state_->data = nullptr;
        state_->error = nullptr;
        state_->changed.notify_all();
    }

    support::Result<void> play() override {
        // A failed start leaves playing false, so blocks are refused, but the stream still exists
        // until its owner destroys it.
        if (play_error_)
            return std::unexpected(*play_error_);
        std::lock_guard lock(state_->mutex);
        state_->playing = true;
        return {};
    }

private:
    // Shared ownership, so a stream may outlive the FakeAudioSystem that built it and still record
    // its own closing.
    std::shared_ptr<FakeAudioSystem::State> state_;
    // Copied when the stream is built; changing the fake's play_error later does not affect this
    // stream.
    std::optional<std::string> play_error_;
};

} // namespace

FakeAudioSystem::FakeAudioSystem(std::optional<audio::StreamConfiguration> input) : state_(std::make_shared<State>()) {
    state_->input = input;
}

void FakeAudioSystem::hold_device_closed() {
    std::lock_guard lock(state_->mutex);
    state_->device_held_closed = true;
}

void FakeAudioSystem::open_device() {
    std::lock_guard lock(state_->mutex);
    state_->device_held_closed = false;
    state_->changed.notify_all();
}

// The callback runs with the mutex held, so it must not call back into the fake or destroy the
// stream: either would lock the same mutex again on this thread.
bool FakeAudioSystem::deliver_bytes(std::span<std::byte const> block) {
    std::lock_guard lock(state_->mutex);
    if (!state_->playing)
        return false;
    state_->data(block);
    return true;
}

void FakeAudioSystem::fail_stream(std::string_view error) {
    std::lock_guard lock(state_->mutex);
    // The callback is set from building until destruction, so an error reaches a stream that has
    // not started playing too. Without a stream the call does nothing.
    if (state_->error)
        state_->error(error);
}

bool FakeAudioSystem::wait_until_stream_closed() {
    std::unique_lock lock(state_->mutex);
    // stream_closed is not cleared once set, so a close that came before this call is seen at
    // once. The result is false if ten seconds pass without one.
    return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->stream_closed; });
}

bool FakeAudioSystem::stream_exists() const {
    std::lock_guard lock(state_->mutex);
    return state_->stream_exists;
}

bool FakeAudioSystem::playing() const {
    std::lock_guard lock(state_->mutex);
    return state_->playing;
}

std::optional<audio::Device> FakeAudioSystem::default_output_device() {
    return std::nullopt;
}

support::Result<audio::StreamConfiguration> FakeAudioSystem::default_output_configuration(audio::Device) {
    return std::unexpected("no output in this fake");
}

support::Result<std::unique_ptr<audio::Stream>> FakeAudioSystem::build_output_stream(audio::Device,
                                                                                     audio::StreamConfiguration const&,
                                                                                     audio::RenderCallback,
                                                                                     audio::ErrorCallback) {
    return std::unexpected("no output in this fake");
}

std::optional<audio::Device> FakeAudioSystem::default_input_device() {
    std::lock_guard lock(state_->mutex);
    if (!state_->input)
        return std::nullopt;
    return audio::Device{3};
}

// Apart from the configured failure, this needs an input to have been given: the optional is
// dereferenced unchecked, so callers ask default_input_device() first.
support::Result<audio::StreamConfiguration> FakeAudioSystem::default_input_configuration(audio::Device) {
    if (configuration_error)
        return std::unexpected(*configuration_error);
    std::lock_guard lock(state_->mutex);
    return *state_->input;
}

support::Result<std::unique_ptr<audio::Stream>> FakeAudioSystem::build_input_stream(audio::Device,
                                                                                    audio::StreamConfiguration const&,
                                                                                    audio::DataCallback data,
                                                                                    audio::ErrorCallback error) {
    std::unique_lock lock(state_->mutex);
    // Waiting releases the mutex, which lets open_device() take it and end the wait. The predicate
    // is tested first, so a device that is not held closed does not block.
    state_->changed.wait(lock, [&] { return !state_->device_held_closed; });
    // Checked after the wait, so a held device reports its build failure only once opened. No
    // state has been changed by then, and stream_exists stays false.
    if (build_error)
        return std::unexpected(*build_error);
    state_->data = std::move(data);
    state_->error = std::move(error);
    state_->stream_exists = true;
    return std::make_unique<FakeStream>(state_, play_error);
}

} // namespace mirtel::device_microphone::fakes
