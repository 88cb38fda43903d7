/*
 * Records the default microphone on a thread made for each recording. start_recording() starts
 * that thread and waits on a link shared with it; the thread opens the stream, reports the sample
 * rate or an error, and then sleeps until it is asked to stop. Meanwhile the audio callback mixes
 * blocks into a shared buffer, which level() reads and finish() takes. The link's messages go in a
 * fixed order: readiness, stop request, end. Shared pointers keep the link and the buffer alive
 * for whichever side lasts longer, which matters when a device opens after the caller has given
 * up.
 */
#include "mirtel/device_microphone/device_microphone.h"

#include "input_samples.h"

#include "mirtel/support/detached_thread.h"
#include "mirtel/support/result.h"
#include "mirtel/support/standard_error.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mirtel::device_microphone {

// The recording's mono samples, appended by the audio callback thread and
// read by the session thread. No size limit: a recording is ended by the
// session after 30 s at most.
struct RecordingSamples {
    // Held by the callback while it appends and by the session while it reads, since an append may
    // move the vector's storage.
    std::mutex mutex;
    std::vector<float> samples;
};

// What start_recording() and the recording thread tell each other: once,
// whether the device records (its rate) or why not; then the request to
// stop; and last that the thread has closed the stream.
class RecordingThreadLink {
public:
    using Readiness = std::variant<std::uint32_t, std::string>;

    void report(Readiness readiness) {
        std::lock_guard lock(mutex_);
        readiness_ = std::move(readiness);
        changed_.notify_all();
    }

    // Nothing when the limit passed or the thread ended without a report.
    std::optional<Readiness> wait_for_readiness(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // The condition is checked before sleeping as well as after each wake-up, so a report made
        // before this call is not missed.
        changed_.wait_for(lock, limit, [&] { return readiness_ || ended_; });
        // Takes the report out, so it is handed over once. A report that comes after the limit
        // stays in the link, and start_recording() does not read it.
        return std::exchange(readiness_, std::nullopt);
    }

    // The request stays set, so it also counts when it comes before the thread has begun to wait
    // for it, as after a timeout.
    void request_stop() {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
        changed_.notify_all();
    }

    void wait_for_stop_request() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_requested_; });
    }

    void mark_ended() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Has no time limit: the caller waits for as long as closing the stream takes.
    void wait_until_ended() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
    }

private:
    // Guards the three fields below. Both sides wait on the one condition variable for different
    // things, so each change wakes all waiters and each checks its own condition.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Readiness> readiness_;
    bool stop_requested_ = false;
    bool ended_ = false;
};

namespace {

constexpr char const* did_not_open = "the microphone did not open";

// Marks the thread's end however record() leaves, after its stream is gone.
class EndMark {
public:
    explicit EndMark(RecordingThreadLink& link) : link_(link) {}
    EndMark(EndMark const&) = delete;
    EndMark& operator=(EndMark const&) = delete;
    ~EndMark() { link_.mark_ended(); }

private:
    RecordingThreadLink& link_;
};

// The stream must be kept for as long as samples are wanted; destroying it ends the input.
struct OpenInput {
    std::unique_ptr<audio::Stream> stream;
    std::uint32_t sample_rate = 0;
};

// The callback owns a share of the buffer, so the buffer lasts as long as the stream does, even if
// start_recording() has returned with an error. The lock is held while a whole block is mixed in,
// so readers never see part of one.
audio::DataCallback mixing_callback(std::shared_ptr<RecordingSamples> samples, BlockMixer mixer, std::size_t channels) {
    return [samples = std::move(samples), mixer, channels](std::span<std::byte const> block) {
        std::lock_guard lock(samples->mutex);
        mixer(block, channels, samples->samples);
    };
}

// An error while recording is written out and nothing else: the recording goes on until the
// session ends it, with what has arrived so far.
void report_stream_error(std::string_view error) {
    support::write_diagnostic("microphone: " + std::string(error));
}

support::Result<OpenInput> open_input(audio::AudioSystem& audio, std::shared_ptr<RecordingSamples> samples) {
    std::optional<audio::Device> const device = audio.default_input_device();
    if (!device)
        return std::unexpected("there is no microphone");
    support::Result<audio::StreamConfiguration> const configuration = audio.default_input_configuration(*device);
    if (!configuration)
        return std::unexpected("microphone: " + configuration.error());
    // The mixer is chosen before the stream is built, so a format without one is refused without
    // opening the device.
    std::optional<BlockMixer> const mixer = block_mixer(configuration->format);
    if (!mixer)
        return std::unexpected("unsupported microphone format " +
                               std::string(audio::sample_format_name(configuration->format)));
    support::Result<std::unique_ptr<audio::Stream>> stream = audio.build_input_stream(
        *device, *configuration, mixing_callback(std::move(samples), *mixer, configuration->channels),
        report_stream_error);
    if (!stream)
        return std::unexpected("microphone: " + stream.error());
    // If the start fails, the stream built above is destroyed on return, so no half-opened input
    // is left behind.
    if (support::Result<void> const played = (*stream)->play(); !played)
        return std::unexpected("microphone: " + played.error());
    return OpenInput{std::move(*stream), configuration->sample_rate};
}

// The recording thread: opens the device, reports, keeps the stream until
// asked to stop. A start_recording() that gave up has already asked, so a
// device that opens late is closed at once.
void record(audio::AudioSystem& audio, std::shared_ptr<RecordingSamples> samples, RecordingThreadLink& link) {
    // Must stay above `input`: locals are destroyed in reverse order, so the stream is closed
    // before the end is marked. The other way round, wait_until_ended() could return while the
    // callback was still running.
    EndMark const end_mark(link);
    support::Result<OpenInput> input = open_input(audio, std::move(samples));
    if (!input) {
        link.report(std::move(input.error()));
        return;
    }
    link.report(input->sample_rate);
    link.wait_for_stop_request();
}

} // namespace

DeviceMicrophone::DeviceMicrophone(std::shared_ptr<audio::AudioSystem> audio, std::chrono::milliseconds open_limit)
    : audio_(std::move(audio)), open_limit_(open_limit) {}

session::RequirementResult<std::unique_ptr<session::Recording>> DeviceMicrophone::start_recording() {
    auto samples = std::make_shared<RecordingSamples>();
    auto link = std::make_shared<RecordingThreadLink>();
    // The thread gets its own shares of the audio system, the buffer and the link, because it may
    // outlive this call and the microphone itself.
    bool const started =
        support::start_detached_thread([audio = audio_, samples, link] { record(*audio, samples, *link); });
    if (!started)
        return std::unexpected(session::RequirementError{did_not_open});
    // Three results are possible: a rate, an error text, or nothing when the limit passed.
    std::optional<RecordingThreadLink::Readiness> readiness = link->wait_for_readiness(open_limit_);
    if (readiness && std::holds_alternative<std::uint32_t>(*readiness))
        return std::make_unique<DeviceRecording>(std::move(samples), std::move(link),
                                                 std::get<std::uint32_t>(*readiness));
    // After a timeout this lets a thread that opens the device later close it and end. After an
    // error the thread does not wait for it, so it changes nothing. The end is not awaited here,
    // as that could take longer than open_limit.
    link->request_stop();
    if (readiness)
        return std::unexpected(session::RequirementError{std::move(std::get<std::string>(*readiness))});
    return std::unexpected(session::RequirementError{did_not_open});
}

DeviceRecording::DeviceRecording(std::shared_ptr<RecordingSamples> samples, std::shared_ptr<RecordingThreadLink> thread,
                                 std::uint32_t sample_rate)
    : samples_(std::move(samples)), thread_(std::move(thread)), sample_rate_(sample_rate) {}

// After finish() this returns at once, because the stop and end flags stay set.
DeviceRecording::~DeviceRecording() {
    stop_and_wait();
}

float DeviceRecording::level() {
    std::lock_guard lock(samples_->mutex);
    return recent_level(samples_->samples, sample_rate_);
}

session::RecordedAudio DeviceRecording::finish() {
    // Comes before the lock and the hand-over: once the stream is closed, no further block can
    // arrive. Waiting with the lock held could block for ever, with the callback needing the lock
    // and the stream waiting for the callback.
    stop_and_wait();
    std::lock_guard lock(samples_->mutex);
    // Leaves an empty buffer, so the samples are moved out without a copy and a second finish()
    // would give no samples.
    return session::RecordedAudio{.samples = std::exchange(samples_->samples, {}), .sample_rate = sample_rate_};
}

void DeviceRecording::stop_and_wait() {
    thread_->request_stop();
    thread_->wait_until_ended();
}

} // namespace mirtel::device_microphone
