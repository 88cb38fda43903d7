/*
 * Plays the part of the audio devices in memory, with the test acting as the audio thread.
 * Building a stream puts its callbacks into a State shared by the system and its streams, play()
 * marks it as playing, and deliver_bytes(), render_bytes() and fail_stream() then call those
 * callbacks on the caller's own thread. Destroying the stream takes them out again. The mutex in
 * State guards all this, and `changed` wakes whoever waits for a step. There is room for one
 * stream's callbacks: building another replaces them.
 */
#include "fake_audio_system.h"

#include <chrono>
#include <utility>

namespace mirtel::audio::test_fixtures {

namespace {

// Shares ownership of the state, so a stream may outlive the system that built it. The play error
// is a copy taken when the stream is built; changing the system's later does not reach it.
class FakeStream final : public Stream {
public:
    FakeStream(std::shared_ptr<FakeAudioSystem::State> state, std::optional<std::string> play_error)
        : state_(std::move(state)), play_error_(std::move(play_error)) {}

    ~FakeStream() override {
        // Callbacks run with this mutex held, so the destructor waits for one in progress, and
        // clearing them keeps the promise of Stream that none runs afterwards.
        std::lock_guard lock(state_->mutex);
        state_->stream_exists = false;
        state_->stream_closed = true;
        state_->playing = false;
        state_->data = nullptr;
        state_->render = nullptr;
        state_->error = nullptr;
        state_->changed.notify_all();
    }

    support::Result<void> play() override {
        // A refused start leaves `playing` as it was and wakes nobody.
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

FakeAudioSystem::FakeAudioSystem(FakeDevices devices) : state_(std::make_shared<State>()) {
    state_->devices = std::move(devices);
}

// Makes later builds block in build_stream() until open_device(), as with a device that is slow to
// open.
void FakeAudioSystem::hold_device_closed() {
    std::lock_guard lock(state_->mutex);
    state_->device_held_closed = true;
}

void FakeAudioSystem::open_device() {
    std::lock_guard lock(state_->mutex);
    state_->device_held_closed = false;
    state_->changed.notify_all();
}

bool FakeAudioSystem::deliver_bytes(std::span<std::byte const> block) {
    std::lock_guard lock(state_->mutex);
    // False as well for an output stream, which keeps no data callback.
    if (!state_->playing || !state_->data)
        return false;
    state_->data(block);
    return true;
}

bool FakeAudioSystem::render_bytes(std::span<std::byte> buffer) {
    std::lock_guard lock(state_->mutex);
    if (!state_->playing || !state_->render)
        return false;
    // Silence first, as render_output() does for real streams. build_stream() keeps a render
    // callback only after finding an output device, so there is a format to read here.
    fill_with_silence(buffer, state_->devices.output->format);
    state_->render(buffer);
    return true;
}

void FakeAudioSystem::fail_stream(std::string_view error) {
    std::lock_guard lock(state_->mutex);
    // Works on a stream that has not been played yet, and leaves `playing` unchanged; without a
    // stream it does nothing.
    if (state_->error)
        state_->error(error);
}

bool FakeAudioSystem::wait_until_playing() {
    std::unique_lock lock(state_->mutex);
    // The limit turns a stream that never plays into a false result instead of a test that hangs.
    return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->playing; });
}

bool FakeAudioSystem::wait_until_stream_closed() {
    std::unique_lock lock(state_->mutex);
    // build_stream() does not reset this flag, so once a stream has closed the wait ends at once,
    // even with a newer stream open.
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

int FakeAudioSystem::streams_built() const {
    std::lock_guard lock(state_->mutex);
    // Counts successful builds; closing a stream does not lower it.
    return state_->streams_built;
}

std::optional<Device> FakeAudioSystem::default_output_device() {
    // The index is only a label: the methods here that take a Device ignore it.
    return default_device(&FakeDevices::output, 7);
}

support::Result<StreamConfiguration> FakeAudioSystem::default_output_configuration(Device) {
    return default_configuration(&FakeDevices::output, "no output in this fake");
}

support::Result<std::unique_ptr<Stream>>
FakeAudioSystem::build_output_stream(Device, StreamConfiguration const&, RenderCallback render, ErrorCallback error) {
    // The null data callback is what makes deliver_bytes() refuse an output stream.
    return build_stream(&FakeDevices::output, "no output in this fake", nullptr, std::move(render), std::move(error));
}

std::optional<Device> FakeAudioSystem::default_input_device() {
    return default_device(&FakeDevices::input, 3);
}

support::Result<StreamConfiguration> FakeAudioSystem::default_input_configuration(Device) {
    return default_configuration(&FakeDevices::input, "no input in this fake");
}

support::Result<std::unique_ptr<Stream>> FakeAudioSystem::build_input_stream(Device, StreamConfiguration const&,
                                                                             DataCallback data, ErrorCallback error) {
    return build_stream(&FakeDevices::input, "no input in this fake", std::move(data), nullptr, std::move(error));
}

std::optional<Device> FakeAudioSystem::default_device(Direction direction, int index) {
    std::lock_guard lock(state_->mutex);
    // `direction` is a pointer to a member of FakeDevices, so one body serves both the input and
    // the output.
    if (!(state_->devices.*direction))
        return std::nullopt;
    return Device{index};
}

support::Result<StreamConfiguration> FakeAudioSystem::default_configuration(Direction direction,
                                                                            std::string_view absent) {
    // Takes precedence over an absent device, whereas build_stream() reports the absence before
    // its own error. Read without the mutex, so set it before other threads call this.
    if (configuration_error)
        return std::unexpected(*configuration_error);
    std::lock_guard lock(state_->mutex);
    if (!(state_->devices.*direction))
        return std::unexpected(std::string(absent));
    return *(state_->devices.*direction);
}

support::Result<std::unique_ptr<Stream>> FakeAudioSystem::build_stream(Direction direction, std::string_view absent,
                                                                       DataCallback data, RenderCallback render,
                                                                       ErrorCallback error) {
    std::unique_lock lock(state_->mutex);
    if (!(state_->devices.*direction))
        return std::unexpected(std::string(absent));
    // Releases the mutex while waiting, so that open_device() can take it. There is no time limit:
    // a test that holds the device closed must open it again.
    state_->changed.wait(lock, [&] { return !state_->device_held_closed; });
    // Looked at after the wait, so a held build can still end in failure; nothing has been stored
    // or counted by then.
    if (build_error)
        return std::unexpected(*build_error);
    state_->data = std::move(data);
    state_->render = std::move(render);
    state_->error = std::move(error);
    state_->stream_exists = true;
    ++state_->streams_built;
    return std::make_unique<FakeStream>(state_, play_error);
}

} // namespace mirtel::audio::test_fixtures
