/*
 * Checks how the command line selects a mode, that the running program finds its own path, and
 * that a program can run its settings process and then replace itself. The first two call the
 * functions directly. The restart runs in a separate probe program, since replacing this process
 * would end the tests; the probe leaves its findings as files in a directory the test reads
 * afterwards.
 */
#include "mirtel/app/modes.h"
#include "mirtel/app/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace mirtel::app {
namespace {

TEST(ModeOf, SettingsWinsThenDemoAndNothingElseCounts) {
    struct Case {
        std::vector<std::string_view> arguments;
        Mode mode;
    };
    // Besides the order of the two flags, the rows hold near misses: a longer word, other case, a
    // trailing "=", one dash or none. They leave Helper, so a flag counts only when it matches
    // exactly.
    Case const cases[] = {
        {{}, Mode::Helper},
        {{"--demo"}, Mode::Demo},
        {{"--settings"}, Mode::Settings},
        {{"--demo", "--settings"}, Mode::Settings},
        {{"--settings", "--demo"}, Mode::Settings},
        {{"--demo", "--verbose"}, Mode::Demo},
        {{"--verbose"}, Mode::Helper},
        {{"--demonstration"}, Mode::Helper},
        {{"--Demo"}, Mode::Helper},
        {{"--SETTINGS"}, Mode::Helper},
        {{"--settings="}, Mode::Helper},
        {{"-demo"}, Mode::Helper},
        {{"demo"}, Mode::Helper},
    };
    for (Case const& c : cases) {
        std::ostringstream name;
        for (std::string_view argument : c.arguments)
            name << '"' << argument << "\" ";
        EXPECT_EQ(mode_of(c.arguments), c.mode) << name.str();
    }
}

TEST(ExecutablePath, IsThisTestProgram) {
    support::Result<std::string> const path = executable_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(std::filesystem::path(*path).filename(), "mirtel_app_tests");
}

TEST(Restart, RunsTheSettingsThenTheSameArgumentsWithNoDescriptorOfTheFirstRunUnderTheProgramsName) {
    std::filesystem::path const directory =
        std::filesystem::path(testing::TempDir()) / ("restart-" + std::to_string(getpid()));
    // The probe takes an existing "first" file to mean it has been restarted, so a leftover
    // directory would make it skip its first run.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::string const command =
        "MIRTEL_PROBE_DIR=" + directory.string() + " " + MIRTEL_RESTART_PROBE + " --demo extra </dev/null";
    // Replacing a process keeps its pid, so the shell waits for the restarted run as well and 0 is
    // that run's status. A first run that fails to get that far returns 10 or 11.
    EXPECT_EQ(std::system(command.c_str()), 0);

    EXPECT_TRUE(std::filesystem::exists(directory / "first"));
    // Started through /proc/self/exe, both would be named "exe" (the name
    // ps and pkill see); the kernel keeps 15 bytes of a name.
    std::string const program_name = std::filesystem::path(MIRTEL_RESTART_PROBE).filename().string().substr(0, 15);
    std::string settings_name;
    std::getline(std::ifstream(directory / "settings"), settings_name);
    EXPECT_EQ(settings_name, program_name) << "the settings process ran under the program's name";
    std::ifstream after(directory / "after");
    std::string arguments;
    std::string descriptors;
    std::string restarted_name;
    std::getline(after, arguments);
    std::getline(after, descriptors);
    std::getline(after, restarted_name);
    EXPECT_EQ(restarted_name, program_name);
    EXPECT_EQ(arguments, "--demo extra ") << "the restarted run has the same arguments";
    // The directory listing itself holds one more descriptor while it runs.
    std::istringstream listed(descriptors);
    std::vector<int> open;
    for (int fd; listed >> fd;)
        open.push_back(fd);
    ASSERT_GE(open.size(), 3u);
    EXPECT_LE(open.size(), 4u) << descriptors;
    // A pipe and socket surviving the restart would take numbers such as 3, 4 and 5 and push the
    // listing to 6.
    for (int fd : open)
        EXPECT_TRUE(fd <= 3) << "descriptor " << fd << " of the first run is still open: " << descriptors;
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace mirtel::app
