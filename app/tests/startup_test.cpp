// The helper's and the settings window's start-up, run as the real
// executable on temporary homes against a fake cloud service.

#include "mirtel/app/startup.h"

#include <gtest/gtest.h>

#include "fake_cloud_service.h"
#include "private_x_server.h"
#include "temporary_directory.h"

#include "mirtel/cloud_speech_synthesizer/cloud_speech_synthesizer.h"
#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mirtel::app {
namespace {

namespace fake = cloud_client::fake_service;
using namespace std::chrono_literals;

class Home {
public:
    Home() { std::filesystem::create_directories(path() / ".config/mirtel"); }
    std::filesystem::path const& path() const { return directory_.path(); }
    void write(std::string const& name, std::string const& text) const {
        std::ofstream(path() / ".config/mirtel" / name) << text;
    }

private:
    support::test_fixtures::TemporaryDirectory directory_{"mirtel-start"};
};

struct Outcome {
    int exit_code = -1;
    std::string standard_error;
};

// Runs mirtel with `arguments` and this process's environment changed by
// `settings` ("NAME=value" sets, "NAME" removes), without a display.
Outcome run_mirtel(std::vector<std::string> const& arguments, std::vector<std::string> const& settings) {
    std::vector<std::string> environment;
    auto const changed = [&](std::string_view entry) {
        std::string_view const name = entry.substr(0, entry.find('='));
        for (std::string const& setting : settings)
            if (std::string_view(setting).substr(0, setting.find('=')) == name)
                return true;
        return name == "DISPLAY";
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!changed(*entry))
            environment.emplace_back(*entry);
    for (std::string const& setting : settings)
        if (setting.find('=') != std::string::npos)
            environment.push_back(setting);

    std::filesystem::path const log =
        std::filesystem::path(testing::TempDir()) / ("mirtel-start-" + std::to_string(getpid()) + ".log");
    std::vector<std::string> texts{MIRTEL_EXECUTABLE};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    outcome.standard_error = text.str();
    return outcome;
}

// The lines that are Mirtel's own (libraries below may write others).
std::vector<std::string> mirtel_lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.starts_with("mirtel: "))
            lines.push_back(line);
    return lines;
}

std::string const account = R"({"email": "ada@example.com", "refresh_token": "refresh-secret-0"})";

// A loopback port nobody listens on.
std::string const unreachable = "http://127.0.0.1:9";

TEST(Startup, WithoutHomeNeitherTheHelperNorTheSettingsStart) {
    for (std::string const home_setting : {"HOME", "HOME="}) {
        for (std::vector<std::string> const& arguments : {std::vector<std::string>{}, {"--settings"}}) {
            Outcome const outcome = run_mirtel(arguments, {home_setting});
            EXPECT_EQ(outcome.exit_code, 1);
            EXPECT_EQ(mirtel_lines(outcome.standard_error), std::vector<std::string>{"mirtel: HOME is not set"})
                << home_setting;
        }
    }
}

TEST(Startup, WithoutAnAccountTheSettingsRunFirstAndTheHelperStopsWhenNobodySignedIn) {
    fake::keep_proxies_off_loopback();
    fake::FakeCloudService service;
    Home const home;
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + service.base_url(),
                                            "MIRTEL_AUTH_BASE_URL=" + service.base_url()});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    // The settings process ran (and, with no display, could not show its window) before the last word.
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    EXPECT_EQ(lines.back(), "mirtel: the helper needs a signed-in account: sign in with mirtel --settings");
    EXPECT_TRUE(service.requests().empty()) << "no account, no call";
}

TEST(Startup, AnUnreachableServiceIsReportedAndTheStartGoesOn) {
    Home const home;
    home.write("account.json", account);
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    EXPECT_TRUE(lines[0].starts_with("mirtel: the account cannot be checked: ")) << lines[0];
    // It went on as far as the display, which this run does not have.
    EXPECT_NE(lines[1].find("display"), std::string::npos) << lines[1];
}

TEST(Startup, AConfigurationThatDoesNotParseStopsWithItsPath) {
    Home const home;
    home.write("account.json", account);
    home.write("config.toml", "language = \n");
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    std::string const path = (home.path() / ".config/mirtel/config.toml").string();
    EXPECT_TRUE(lines[1].starts_with("mirtel: " + path + ": ")) << lines[1];
}

TEST(Startup, ADamagedAccountFileIsReportedWithoutItsContents) {
    Home const home;
    home.write("account.json", R"({"email": "ada@example.com", "refresh_token": "refresh-secret-0)");
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.standard_error.find("refresh-secret"), std::string::npos) << outcome.standard_error;
    EXPECT_TRUE(mirtel_lines(outcome.standard_error).front().starts_with("mirtel: the account: "))
        << outcome.standard_error;
}

TEST(RealRequirements, TheVoiceFollowsReadingAloudAndTheLanguage) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 800, .height = 600, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    auto client = cloud_client::CloudClient::make({unreachable, unreachable}, "/nonexistent/account.json");
    auto const requirements_for = [&](bool read_aloud, configuration::Language language) {
        support::Result<configuration::Configuration> configuration =
            configuration::Configuration::parse("", "/home/x");
        configuration->read_aloud = read_aloud;
        configuration->language = language;
        return real_requirements(*configuration, client);
    };
    auto const off = requirements_for(false, configuration::Language::Italian);
    ASSERT_TRUE(off) << off.error().message;
    EXPECT_EQ(off->speech_synthesizer, nullptr);
    auto const lithuanian = requirements_for(true, configuration::Language::Lithuanian);
    ASSERT_TRUE(lithuanian);
    EXPECT_NE(dynamic_cast<system_voice_speech_synthesizer::SystemVoiceSpeechSynthesizer*>(
                  lithuanian->speech_synthesizer.get()),
              nullptr);
    for (configuration::Language const language :
         {configuration::Language::Italian, configuration::Language::English}) {
        auto const cloud = requirements_for(true, language);
        ASSERT_TRUE(cloud);
        EXPECT_NE(dynamic_cast<cloud_speech_synthesizer::CloudSpeechSynthesizer*>(cloud->speech_synthesizer.get()),
                  nullptr);
    }
}

} // namespace
} // namespace mirtel::app
