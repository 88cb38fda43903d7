/*
 * Feeds an audio output stream from a queue of mono samples. Opening takes the device's own format
 * and rate, builds a callback for that format and starts the stream before any samples are queued,
 * so the callback plays silence at first. Appending and the drained check then work on the same
 * queue from the caller's thread, with the queue's mutex between them and the callback.
 */
#include "pcm_player.h"

#include "output_sample.h"

#include "mirtel/support/standard_error.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace mirtel::cloud_speech_synthesizer {

namespace {

using SharedQueue = PcmPlayer::SharedQueue;

// Fills whole frames of `channels` samples (the last may be shorter) with
// the next sample; no allocation, and no waiting besides the queue's lock.
template <class Sample, Sample (*convert)(float)>
void render(std::span<std::byte> buffer, SharedQueue& shared, std::atomic<bool> const& cancelled,
            std::size_t channels) {
    // Rounds down, so bytes after the last whole sample are not written.
    std::size_t const sample_count = buffer.size() / sizeof(Sample);
    if (sample_count == 0)
        return;
    // Held for the whole buffer, so an append falls before or after a buffer, not in the middle of
    // one.
    std::lock_guard lock(shared.mutex);
    for (std::size_t frame = 0; frame < sample_count; frame += channels) {
        // The flag is read anew for each frame. Once it is set the queue no longer advances, so
        // drained may stay false and a waiting caller must watch the flag too. Silence still goes
        // through convert because the unsigned format's silence is 0x8000, not zero bytes.
        Sample const sample = convert(cancelled ? 0.0f : shared.queue.next_sample());
        // The inner limit keeps a short last frame inside the buffer: with 2 channels and 5
        // samples, the third frame writes one. Copying with memcpy avoids relying on the byte
        // buffer being aligned for Sample.
        for (std::size_t i = frame; i < std::min(frame + channels, sample_count); ++i)
            std::memcpy(buffer.data() + i * sizeof(Sample), &sample, sizeof(Sample));
    }
}

template <class Sample, Sample (*convert)(float)>
audio::RenderCallback render_callback(std::shared_ptr<SharedQueue> queue,
                                      std::shared_ptr<std::atomic<bool> const> cancelled, std::uint16_t channels) {
    // A channel count of 0 becomes 1, as otherwise the frame loop would not advance. The callback
    // shares ownership of the queue and the flag, so both live as long as it does.
    return [queue = std::move(queue), cancelled = std::move(cancelled), channels = std::max<std::size_t>(channels, 1)](
               std::span<std::byte> buffer) { render<Sample, convert>(buffer, *queue, *cancelled, channels); };
}

std::optional<audio::RenderCallback> render_callback_for(audio::SampleFormat format, std::shared_ptr<SharedQueue> queue,
                                                         std::shared_ptr<std::atomic<bool> const> cancelled,
                                                         std::uint16_t channels) {
    switch (format) {
    case audio::SampleFormat::F32:
        return render_callback<float, f32_output_sample>(std::move(queue), std::move(cancelled), channels);
    case audio::SampleFormat::I16:
        return render_callback<std::int16_t, i16_output_sample>(std::move(queue), std::move(cancelled), channels);
    case audio::SampleFormat::U16:
        return render_callback<std::uint16_t, u16_output_sample>(std::move(queue), std::move(cancelled), channels);
    case audio::SampleFormat::I32:
        return render_callback<std::int32_t, i32_output_sample>(std::move(queue), std::move(cancelled), channels);
    // Other formats give no callback, which open turns into an error before building a stream.
    default: return std::nullopt;
    }
}

// A stream error is only written out; it neither cancels the utterance nor marks the queue
// drained.
void report_stream_error(std::string_view error) {
    support::write_diagnostic("audio output: " + std::string(error));
}

} // namespace

PcmPlayer::PcmPlayer(std::shared_ptr<SharedQueue> queue, std::unique_ptr<audio::Stream> stream)
    : queue_(std::move(queue)), stream_(std::move(stream)) {}

support::Result<PcmPlayer> PcmPlayer::open(audio::AudioSystem& audio, std::uint32_t sample_rate,
                                           std::shared_ptr<std::atomic<bool> const> cancelled) {
    if (sample_rate == 0)
        return std::unexpected("the speech's audio: the sample rate is 0");
    std::optional<audio::Device> const device = audio.default_output_device();
    if (!device)
        return std::unexpected("there is no audio output");
    audio::StreamConfiguration const configuration = MIRTEL_TRY(audio.default_output_configuration(*device));

    auto queue = std::make_shared<SharedQueue>();
    // Speech at 24000 Hz on a 48000 Hz device gives a step of 0.5, two output frames for each
    // speech sample. No lock is needed yet, since the callback does not exist.
    queue->queue.step = static_cast<double>(sample_rate) / static_cast<double>(configuration.sample_rate);
    std::optional<audio::RenderCallback> render =
        render_callback_for(configuration.format, queue, std::move(cancelled), configuration.channels);
    if (!render)
        return std::unexpected("unsupported output format " +
                               std::string(audio::sample_format_name(configuration.format)));
    auto stream =
        MIRTEL_TRY(audio.build_output_stream(*device, configuration, std::move(*render), report_stream_error));
    MIRTEL_TRY(stream->play());
    return PcmPlayer(std::move(queue), std::move(stream));
}

void PcmPlayer::append(std::span<float const> samples) {
    std::lock_guard lock(queue_->mutex);
    queue_->queue.samples.insert(queue_->queue.samples.end(), samples.begin(), samples.end());
}

// An empty queue counts as drained, so samples must be appended before anyone waits on this.
bool PcmPlayer::drained() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->queue.drained();
}

} // namespace mirtel::cloud_speech_synthesizer
