/*
 * Imitates an audio system with at most one output and no input. Building a stream stores its
 * callbacks in a shared state, play marks it as playing, and destroying it clears both. In place
 * of a device thread, the test pulls buffers and raises stream errors through the stored
 * callbacks. One mutex guards that state, but the configured errors are read without it, so they
 * must be set before another thread uses the fake.
 */
#include "fake_audio_system.h"

#include <chrono>
#include <utility>

namespace mirtel::cloud_speech_synthesizer::fakes {

namespace {

// Shares ownership of the state, so it may outlive the system that built it. The state has room
// for one stream, so a test should close one before building the next.
class FakeStream final : public audio::Stream {
public:
    FakeStream(std::shared_ptr<FakeAudioSystem::State> state, std::optional<std::string> play_error)
        : state_(std::move(state)), play_error_(std::move(play_error)) {}

    // Waits for a render in progress, which holds the same lock. Dropping the callbacks also
    // releases whatever they own, such as the player's queue.
    ~FakeStream() override {
        std::lock_guard lock(state_->mutex);
        state_->stream_exists = false;
        state_->playing = false;
        state_->render = nullptr;
        state_->error = nullptr;
        state_->changed.notify_all();
    }

    support::Result<void> play() override {
        // A refused play leaves the stream existing but not playing until its owner destroys it.
        if (play_error_)
            return std::unexpected(*play_error_);
        std::lock_guard lock(state_->mutex);
        state_->playing = true;
        state_->changed.notify_all();
        return {};
    }

private:
    std::shared_ptr<FakeAudioSystem::State> state_;
    std::optional<std::string> play_error_;
};

} // namespace

FakeAudioSystem::FakeAudioSystem(std::optional<audio::StreamConfiguration> output) : state_(std::make_shared<State>()) {
    state_->output = output;
}

// The callback runs with the lock held, so it must not call back into this system. Unless a stream
// is playing, the buffer is left untouched.
bool FakeAudioSystem::render_bytes(std::span<std::byte> buffer) {
    std::lock_guard lock(state_->mutex);
    if (!state_->playing)
        return false;
    // Bytes that the callback does not write therefore stay silent.
    audio::fill_with_silence(buffer, state_->output->format);
    state_->render(buffer);
    return true;
}

// Does nothing when no stream exists, as its destructor has cleared the callback.
void FakeAudioSystem::fail_stream(std::string_view error) {
    std::lock_guard lock(state_->mutex);
    if (state_->error)
        state_->error(error);
}

// The predicate is checked before waiting, so a play that has already happened is not missed.
// After ten seconds without one the result is false.
bool FakeAudioSystem::wait_until_playing() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->playing; });
}

bool FakeAudioSystem::stream_exists() const {
    std::lock_guard lock(state_->mutex);
    return state_->stream_exists;
}

int FakeAudioSystem::streams_built() const {
    std::lock_guard lock(state_->mutex);
    return state_->streams_built;
}

std::optional<audio::Device> FakeAudioSystem::default_output_device() {
    std::lock_guard lock(state_->mutex);
    if (!state_->output)
        return std::nullopt;
    return audio::Device{7};
}

// Reads the configured output without checking it, so a caller must first have been given a
// device.
support::Result<audio::StreamConfiguration> FakeAudioSystem::default_output_configuration(audio::Device) {
    if (configuration_error)
        return std::unexpected(*configuration_error);
    std::lock_guard lock(state_->mutex);
    return *state_->output;
}

support::Result<std::unique_ptr<audio::Stream>> FakeAudioSystem::build_output_stream(audio::Device,
                                                                                     audio::StreamConfiguration const&,
                                                                                     audio::RenderCallback render,
                                                                                     audio::ErrorCallback error) {
    // A refused build returns before the state is touched, so streams_built counts only the
    // streams that were handed out.
    if (build_error)
        return std::unexpected(*build_error);
    std::lock_guard lock(state_->mutex);
    state_->render = std::move(render);
    state_->error = std::move(error);
    // Existing and playing are separate: render_bytes refuses until play is called.
    state_->stream_exists = true;
    ++state_->streams_built;
    return std::make_unique<FakeStream>(state_, play_error);
}

std::optional<audio::Device> FakeAudioSystem::default_input_device() {
    return std::nullopt;
}

support::Result<audio::StreamConfiguration> FakeAudioSystem::default_input_configuration(audio::Device) {
    return std::unexpected("no input in this fake");
}

support::Result<std::unique_ptr<audio::Stream>> FakeAudioSystem::build_input_stream(audio::Device,
                                                                                    audio::StreamConfiguration const&,
                                                                                    audio::DataCallback,
                                                                                    audio::ErrorCallback) {
    return std::unexpected("no input in this fake");
}

} // namespace mirtel::cloud_speech_synthesizer::fakes
