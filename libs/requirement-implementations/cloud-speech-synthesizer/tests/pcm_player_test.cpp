/*
 * Drives a player against a fake output device: a test describes the device, opens the player at
 * the speech's rate, appends float samples and then asks for buffers as the audio thread would.
 * Nothing is rendered between those requests, so the order of append, cancel and render fixes the
 * exact samples to expect. The cancellation flag is shared between the test and the player, and it
 * can be set while the stream plays. The last test covers openings that fail, with the message
 * each one gives.
 */
#include "pcm_player.h"

#include "fake_audio_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtel::cloud_speech_synthesizer {
namespace {

using audio::SampleFormat;
using audio::StreamConfiguration;
using audio::test_fixtures::FakeAudioSystem;

// A new flag for each call, so cancelling one player cannot silence another.
auto not_cancelled() {
    return std::make_shared<std::atomic<bool>>(false);
}

TEST(PcmPlayer, ResamplesToTheDeviceRate) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::F32, 1, 48000}});
    auto player = PcmPlayer::open(audio, 24000, not_cancelled());
    ASSERT_TRUE(player) << player.error();
    player->append(std::vector<float>{0.0f, 1.0f, 0.5f});
    EXPECT_FALSE(player->drained());
    // At 24000 Hz into 48000 Hz each frame moves half a sample on: 0.0, halfway to 1.0 is 0.5,
    // then 1.0, then halfway to 0.5 is 0.75. The position is then on the last sample, which has no
    // follower to interpolate towards, so the remaining two frames are silent.
    EXPECT_EQ(audio.render<float>(6), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.75f, 0.0f, 0.0f}));
    EXPECT_TRUE(player->drained());
}

TEST(PcmPlayer, WritesEachOutputFormat) {
    // Five samples for four frames: the last one serves as the follower of the fourth and is not
    // heard itself. Without it the fourth frame would be silence instead of 0.5.
    std::vector<float> const speech{1.0f, -1.0f, 0.0f, 0.5f, 0.5f};
    auto played = [&](SampleFormat format, auto sample_type) {
        FakeAudioSystem audio({.output = StreamConfiguration{format, 1, 24000}});
        auto player = PcmPlayer::open(audio, 24000, not_cancelled());
        EXPECT_TRUE(player) << player.error();
        player->append(speech);
        return audio.render<decltype(sample_type)>(4);
    };
    EXPECT_EQ(played(SampleFormat::F32, float{}), (std::vector<float>{1.0f, -1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(played(SampleFormat::I16, std::int16_t{}), (std::vector<std::int16_t>{32767, -32768, 0, 16384}));
    EXPECT_EQ(played(SampleFormat::U16, std::uint16_t{}), (std::vector<std::uint16_t>{0xFFFF, 0x0000, 0x8000, 0xC000}));
    EXPECT_EQ(played(SampleFormat::I32, std::int32_t{}),
              (std::vector<std::int32_t>{2147483647, -2147483647 - 1, 0, 1073741824}));
}

TEST(PcmPlayer, WritesTheSameValueOnEveryChannelOfAFrame) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::I16, 2, 16000}});
    auto player = PcmPlayer::open(audio, 16000, not_cancelled());
    ASSERT_TRUE(player) << player.error();
    // The closing 0.0 gives 0.25 a follower, so the third frame is 0.25 * 32768 = 8192 rather than
    // silence.
    player->append(std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f});
    // The last frame of an odd buffer is cut short.
    EXPECT_EQ(audio.render<std::int16_t>(5), (std::vector<std::int16_t>{16384, 16384, -16384, -16384, 8192}));
}

TEST(PcmPlayer, LeavesABufferWithoutAWholeSampleAsTheLayerMadeIt) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::U16, 1, 16000}});
    auto player = PcmPlayer::open(audio, 16000, not_cancelled());
    ASSERT_TRUE(player) << player.error();
    player->append(std::vector<float>{0.5f, 0.5f});
    std::byte lone_byte{0x12};
    // A U16 sample takes two bytes, so this buffer has room for none. The result is still true
    // because a stream is playing; the byte keeps its value and the queue does not advance.
    EXPECT_TRUE(audio.render_bytes(std::span(&lone_byte, 1)));
    EXPECT_EQ(lone_byte, std::byte{0x12});
    EXPECT_FALSE(player->drained());
}

TEST(PcmPlayer, TurnsSilentOnceCancelled) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::U16, 1, 16000}});
    auto const cancelled = not_cancelled();
    auto player = PcmPlayer::open(audio, 16000, cancelled);
    ASSERT_TRUE(player) << player.error();
    player->append(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(audio.render<std::uint16_t>(1), std::vector<std::uint16_t>{0xC000});
    *cancelled = true;
    // Silence in an unsigned format is the midpoint 0x8000. A zero would be the lowest value,
    // which is what -1.0 converts to.
    EXPECT_EQ(audio.render<std::uint16_t>(2), (std::vector<std::uint16_t>{0x8000, 0x8000}));
    EXPECT_FALSE(player->drained()); // the queue stood still
}

TEST(PcmPlayer, StopsTheOutputWhenDestroyed) {
    // The audio system is declared outside the inner block so that it outlives the player and can
    // be asked about the stream afterwards.
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::F32, 1, 16000}});
    {
        auto player = PcmPlayer::open(audio, 16000, not_cancelled());
        ASSERT_TRUE(player) << player.error();
        EXPECT_TRUE(audio.stream_exists());
    }
    EXPECT_FALSE(audio.stream_exists());
    // No buffer at all, which differs from a silent one: with the stream destroyed, there is no
    // callback left to render.
    EXPECT_EQ(audio.render<float>(1), std::nullopt);
}

TEST(PcmPlayer, ReportsStreamErrorsOnStandardError) {
    FakeAudioSystem audio({.output = StreamConfiguration{SampleFormat::F32, 1, 16000}});
    auto player = PcmPlayer::open(audio, 16000, not_cancelled());
    ASSERT_TRUE(player) << player.error();
    ::testing::internal::CaptureStderr();
    audio.fail_stream("the device went away");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mirtel: audio output: the device went away\n");
}

TEST(PcmPlayer, RefusesWhatItCannotPlay) {
    struct Case {
        char const* what;
        std::optional<StreamConfiguration> output;
        std::uint32_t speech_rate;
        std::string expected;
        // Does nothing by default, so a row that fails through its format, rate or missing device
        // can leave it out.
        void (*prepare)(FakeAudioSystem&) = [](FakeAudioSystem&) {};
    };
    StreamConfiguration const usable{SampleFormat::F32, 2, 48000};
    std::vector<Case> const cases{
        {"no output device", std::nullopt, 24000, "there is no audio output"},
        {"an unsupported format", StreamConfiguration{SampleFormat::F64, 2, 48000}, 24000,
         "unsupported output format F64"},
        {"a speech rate of 0, which would never move on", usable, 0, "the speech's audio: the sample rate is 0"},
        {"no configuration", usable, 24000, "the device is busy",
         [](FakeAudioSystem& audio) { audio.configuration_error = "the device is busy"; }},
        {"no stream", usable, 24000, "the stream cannot open",
         [](FakeAudioSystem& audio) { audio.build_error = "the stream cannot open"; }},
        {"no start", usable, 24000, "the stream cannot start",
         [](FakeAudioSystem& audio) { audio.play_error = "the stream cannot start"; }},
    };
    for (Case const& c : cases) {
        FakeAudioSystem audio({.output = c.output});
        // The failure has to be set before open(), which asks for the configuration, builds the
        // stream and starts it in a single call.
        c.prepare(audio);
        auto const player = PcmPlayer::open(audio, c.speech_rate, not_cancelled());
        ASSERT_FALSE(player) << c.what;
        EXPECT_EQ(player.error(), c.expected) << c.what;
        // In the "no start" row a stream has already been built when the failure comes, so open()
        // must also have destroyed it.
        EXPECT_FALSE(audio.stream_exists()) << c.what;
    }
}

} // namespace
} // namespace mirtel::cloud_speech_synthesizer
