#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace mirtel::system_voice_speech_synthesizer {
namespace {

using configuration::Language;

// One run of the stand-in voice: its process ID and its arguments.
struct VoiceRun {
    pid_t pid = 0;
    std::vector<std::string> arguments;
};

// A stand-in espeak-ng, first on PATH while the test runs, that logs each
// run and then speaks (sleeps) for as long as the test chose.
class StandInVoice : public testing::Test {
protected:
    void SetUp() override {
        directory_ = temporary_.path();
        previous_path_ = std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
        setenv("PATH", (directory_.string() + ":" + previous_path_.value_or("/usr/bin:/bin")).c_str(), 1);
    }

    void TearDown() override {
        if (previous_path_)
            setenv("PATH", previous_path_->c_str(), 1);
        else
            unsetenv("PATH");
    }

    // Each run appends its process ID and arguments, separated by 0x1f and
    // ended by 0x1e, so that any text can be told apart.
    void install_voice(char const* speaking_seconds) {
        std::filesystem::path const script = directory_ / "espeak-ng";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "{ printf '%s' \"$$\"; for argument in \"$@\"; do printf '\\037%s' \"$argument\"; "
                                 "done; printf '\\036'; } >> '"
                              << (directory_ / "runs").string() << "'\n"
                              << "exec sleep " << speaking_seconds << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // The runs logged in full: a run still writing its record (or killed
    // while writing it) is not counted yet.
    std::vector<VoiceRun> runs() const {
        std::ifstream file(directory_ / "runs");
        std::vector<VoiceRun> result;
        std::string record;
        while (std::getline(file, record, '\x1e') && !file.eof()) {
            std::istringstream fields(record);
            std::string field;
            std::getline(fields, field, '\x1f');
            VoiceRun run{.pid = static_cast<pid_t>(std::stol(field)), .arguments = {}};
            while (std::getline(fields, field, '\x1f'))
                run.arguments.push_back(field);
            result.push_back(run);
        }
        return result;
    }

    // Waits until the voice has run `count` times (the limit only ends a
    // broken run: a busy machine may take seconds to start a shell).
    std::vector<VoiceRun> wait_for_runs(std::size_t count) const {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (runs().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return runs();
    }

    support::test_fixtures::TemporaryDirectory temporary_{"mirtel-voice"};
    std::filesystem::path directory_;
    std::optional<std::string> previous_path_;
};

// No process with this ID exists, not even one waiting to be collected.
bool gone(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

TEST_F(StandInVoice, SpeaksEachTextAsOneArgumentAfterTheVoice) {
    install_voice("0");
    struct Case {
        Language language;
        std::string text;
        std::vector<std::string> arguments;
    };
    std::vector<Case> const cases{
        {Language::Italian, "Ciao", {"-v", "it", "--", "Ciao"}},
        {Language::English, "Click \"Print\" and then 'OK'", {"-v", "en-gb", "--", "Click \"Print\" and then 'OK'"}},
        {Language::Lithuanian, "Spauskite  $HOME; *", {"-v", "lt", "--", "Spauskite  $HOME; *"}},
        {Language::English, "-w/tmp/overwritten", {"-v", "en-gb", "--", "-w/tmp/overwritten"}},
        {Language::Italian, "--", {"-v", "it", "--", "--"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SystemVoiceSpeechSynthesizer voice(cases[i].language);
        voice.speak(cases[i].text);
        std::vector<VoiceRun> const logged = wait_for_runs(i + 1);
        ASSERT_EQ(logged.size(), i + 1);
        EXPECT_EQ(logged[i].arguments, cases[i].arguments) << cases[i].text;
        voice.stop();
    }
}

TEST_F(StandInVoice, SpeakingWhileSpeakingEndsTheVoiceBeforeTheNextStarts) {
    install_voice("60");
    SystemVoiceSpeechSynthesizer voice(Language::Italian);
    voice.speak("Uno");
    ASSERT_EQ(wait_for_runs(1).size(), 1U);
    EXPECT_TRUE(voice.is_speaking());

    voice.speak("Due");
    pid_t const first = runs()[0].pid;
    EXPECT_TRUE(gone(first)) << "killed and collected before the next voice starts";
    std::vector<VoiceRun> const logged = wait_for_runs(2);
    ASSERT_EQ(logged.size(), 2U);
    EXPECT_EQ(logged[1].arguments.back(), "Due");
    EXPECT_TRUE(voice.is_speaking());

    voice.stop();
    EXPECT_TRUE(gone(logged[1].pid));
    EXPECT_FALSE(voice.is_speaking());
}

TEST_F(StandInVoice, AVoiceThatEndsByItselfIsNoLongerSpeaking) {
    install_voice("0");
    SystemVoiceSpeechSynthesizer voice(Language::English);
    voice.stop(); // nothing to stop
    EXPECT_FALSE(voice.is_speaking());

    voice.speak("Done");
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (voice.is_speaking() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(voice.is_speaking());
    pid_t const pid = wait_for_runs(1).at(0).pid;
    EXPECT_TRUE(gone(pid)) << "collected when it was seen to have ended";
    voice.stop(); // the collected voice is not signalled or waited for again
    EXPECT_FALSE(voice.is_speaking());
}

TEST_F(StandInVoice, AVoiceThatCannotStartIsReportedOnStandardError) {
    setenv("PATH", directory_.c_str(), 1); // holds no espeak-ng
    SystemVoiceSpeechSynthesizer voice(Language::Lithuanian);
    testing::internal::CaptureStderr();
    voice.speak("Labas");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mirtel: the system voice cannot speak: No such file or directory\n");
    EXPECT_FALSE(voice.is_speaking());
    voice.stop();
}

} // namespace
} // namespace mirtel::system_voice_speech_synthesizer
