#include "sound_library_messages.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

namespace mirtel::audio {
namespace {

// ALSA's message about a failure is kept on the thread for Mirtel's own line
// about it, instead of being written to standard error.
TEST(SoundLibraryMessages, AreKeptForTheFailureTheyExplainInsteadOfWritten) {
    quiet_sound_libraries();
    forget_sound_library_message();
    EXPECT_EQ(sound_library_message(), "");

    testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    int const opened = snd_pcm_open(&pcm, "mirtel-no-such-device", SND_PCM_STREAM_PLAYBACK, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_LT(opened, 0);
    EXPECT_EQ(sound_library_message(), "Unknown PCM mirtel-no-such-device");

    forget_sound_library_message();
    EXPECT_EQ(sound_library_message(), "");
}

} // namespace
} // namespace mirtel::audio
