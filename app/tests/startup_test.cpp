// The helper's and the settings window's start-up, run as the real
// executable on temporary homes against a fake cloud service.

#include "mirtel/app/startup.h"

#include <gtest/gtest.h>

#include "fake_cloud_service.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include "mirtel/cloud_speech_synthesizer/cloud_speech_synthesizer.h"
#include "mirtel/support/file_access.h"
#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::app {
namespace {

namespace fake = cloud_client::fake_service;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A throwaway HOME for a test. The constructor makes .config/mirtel at once, so write() can put a
// file there without checking for the directory, and a process given path() as HOME finds whatever
// was written before it started.
class Home {
public:
    Home() { std::filesystem::create_directories(path() / ".config/mirtel"); }
    std::filesystem::path const& path() const { return directory_.path(); }
    // The text goes out by its length, NUL bytes included, and replaces a file of the same name.
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test can start the process that reads it.
    void write(std::string const& name, std::string const& text) const {
        std::ofstream(path() / ".config/mirtel" / name) << text;
    }

private:
    support::test_fixtures::TemporaryDirectory directory_{"mirtel-start"};
};

// The exit code keeps its -1 when the process could not be started, and gets -1 again when a
// signal ended it, so a test that expects 1 fails in both cases.
struct Outcome {
    int exit_code = -1;
    std::string standard_error;
};

// Runs mirtel with `arguments` and this process's environment changed by
// `settings` ("NAME=value" sets, "NAME" removes), without a display.
Outcome run_mirtel(std::vector<std::string> const& arguments, std::vector<std::string> settings) {
    // The list is taken by value, so this entry stays out of the caller's list. It has no "=", so
    // it removes the variable.
    settings.push_back("DISPLAY");
    support::test_fixtures::TemporaryDirectory const directory("mirtel-start-log");
    std::filesystem::path const log = directory.path() / "standard-error";
    std::vector<std::string> command{MIRTEL_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Outcome outcome;
    support::Result<pid_t> const pid = support::test_fixtures::start_process(
        std::move(command), support::test_fixtures::environment_with(settings), log.string());
    if (pid) {
        int status = 0;
        // Blocks until mirtel has ended, so the log below is read only when that process can write
        // no more to it. The wait has no time limit of its own.
        waitpid(*pid, &status, 0);
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    outcome.standard_error = support::test_fixtures::contents_of(log);
    return outcome;
}

// The lines that are Mirtel's own (libraries below may write others).
std::vector<std::string> mirtel_lines(std::string const& text) {
    // The lines keep their order and their "mirtel: " prefix: tests rely on the order to tell
    // which step spoke first, and spell out the prefix in what they expect.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.starts_with("mirtel: "))
            lines.push_back(line);
    return lines;
}

// The contents of a well-formed account.json. Tests write it so that the start gets past the
// sign-in step and reaches the one they are about.
std::string const account = R"({"email": "ada@example.com", "refresh_token": "refresh-secret-0"})";

// A loopback port nobody listens on.
std::string const unreachable = "http://127.0.0.1:9";

TEST(Startup, WithoutHomeNeitherTheHelperNorTheSettingsStart) {
    // "HOME" removes the variable and "HOME=" leaves it set but empty. Both must count as not set,
    // although getenv returns null only for the first.
    for (std::string const home_setting : {"HOME", "HOME="}) {
        // The empty list starts the helper, the other one the settings window, which makes four
        // runs with the two forms of HOME.
        for (std::vector<std::string> const& arguments : {std::vector<std::string>{}, {"--settings"}}) {
            Outcome const outcome = run_mirtel(arguments, {home_setting});
            EXPECT_EQ(outcome.exit_code, 1);
            // Comparing the whole list also checks that nothing else was reported: a second line
            // of Mirtel's own would fail the test.
            EXPECT_EQ(mirtel_lines(outcome.standard_error), std::vector<std::string>{"mirtel: HOME is not set"})
                << home_setting;
        }
    }
}

TEST(Startup, WithoutAnAccountTheSettingsRunFirstAndTheHelperStopsWhenNobodySignedIn) {
    fake::keep_proxies_off_loopback();
    fake::FakeCloudService service;
    Home const home;
    // Both URLs lead to the one fake service, so a request to either the API or the sign-in side
    // would be recorded and caught by the last check.
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + service.base_url(),
                                            "MIRTEL_AUTH_BASE_URL=" + service.base_url()});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    // The settings process ran (and, with no display, could not show its window) before the last word.
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    // Only the helper's closing line is compared word for word. The line before it comes from the
    // settings process, and its presence is enough.
    EXPECT_EQ(lines.back(), "mirtel: the helper needs a signed-in account: sign in with mirtel --settings");
    EXPECT_TRUE(service.requests().empty()) << "no account, no call";
}

// Exit status 1 would look the same if the failed account check had stopped the start. The two
// lines and their order tell the cases apart: first the account, then the missing display.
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
    // A key without a value is a TOML syntax error. The bytes are valid UTF-8, so this is a file
    // that can be read but not parsed, which stops the start, unlike the unreadable file in a
    // later test.
    home.write("config.toml", "language = \n");
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    std::string const path = (home.path() / ".config/mirtel/config.toml").string();
    // The parse error is the second and last line, so the start ended there without going on to
    // the display, whose absence would have added a third.
    EXPECT_TRUE(lines[1].starts_with("mirtel: " + path + ": ")) << lines[1];
}

TEST(Startup, ADamagedAccountFileIsReportedWithoutItsContents) {
    Home const home;
    // The closing quote and brace are missing, so the JSON ends inside the token. A parse error
    // that quoted its input would print the secret, which is why the whole of standard error is
    // searched below and not just Mirtel's lines.
    home.write("account.json", R"({"email": "ada@example.com", "refresh_token": "refresh-secret-0)");
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.standard_error.find("refresh-secret"), std::string::npos) << outcome.standard_error;
    EXPECT_TRUE(mirtel_lines(outcome.standard_error).front().starts_with("mirtel: the account: "))
        << outcome.standard_error;
}

TEST(Startup, AConfigurationThatIsNotUtf8TextCountsAsUnreadableAndTheStartGoesOn) {
    Home const home;
    home.write("account.json", account);
    // The byte 0xe8 opens a three-byte UTF-8 sequence, but a line feed follows, so the file is not
    // valid UTF-8. It stands in a TOML comment, after a correct setting, so the encoding is the
    // sole thing wrong with the file.
    home.write("config.toml", "language = \"it\"\n# caff\xe8\n");
    Outcome const outcome = run_mirtel({}, {"HOME=" + home.path().string(), "MIRTEL_API_BASE_URL=" + unreachable,
                                            "MIRTEL_AUTH_BASE_URL=" + unreachable});
    EXPECT_EQ(outcome.exit_code, 1);
    std::vector<std::string> const lines = mirtel_lines(outcome.standard_error);
    ASSERT_EQ(lines.size(), 2u) << outcome.standard_error;
    // It went on as far as the display, which this run does not have.
    EXPECT_NE(lines[1].find("display"), std::string::npos) << lines[1];
}

// Whether `text` holds a control character other than a line feed.
bool has_control_characters(std::string_view text) {
    // The conversion to unsigned matters where char is signed: 0xe8 would be -24 there, less than
    // 0x20, and the bytes of ordinary non-ASCII text would count as control characters. Tabs and
    // carriage returns do count; DEL (0x7f) is tested separately because it lies above the range.
    return std::ranges::any_of(text, [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7f;
    });
}

// Every message that echoes text from outside (a file, the environment, the
// cloud, the home directory's name) escapes its control characters: an
// escape sequence, a bell or a NUL never reaches the terminal.
TEST(Startup, MessagesEchoOutsideTextWithItsControlCharactersEscaped) {
    fake::keep_proxies_off_loopback();
    fake::FakeCloudService service;
    service.set_responder([](fake::RecordedRequest const& request) -> fake::ScriptedAnswer {
        if (request.path() == "/oauth2/token")
            return {200, {}, R"({"access_token": "access-1", "expires_in": 3600})"};
        return {200, {}, R"({"email": "ada@example.com", "\u001b[2J": 1, "\u001b[2J": 2})"};
    });
    struct Case {
        char const* name;
        std::string configuration;
        std::string service; // the cloud's base URL
        std::string shown;   // in what standard error shows
    };
    // In the first case `language = "it"` fills 15 columns, so the stray escape character is at
    // column 16. Its literal needs the s suffix: without it the string would end at the NUL. In
    // the next two cases the file itself holds only printable text, and the control characters
    // appear when TOML's escapes are decoded, so escaping the file's text alone would not be
    // enough.
    Case const cases[] = {
        {"a line of config.toml", "language = \"it\"\x1b[2J\x07\0 x\n"s, unreachable,
         "ada\\u{1b}[2J\\u{7}/.config/mirtel/config.toml: TOML parse error at line 1, column 16\n"
         "  |\n"
         "1 | language = \"it\"\\u{1b}[2J\\u{7}\\0 x\n"},
        {"a value spelled with TOML's escapes", "language = \"\\u001b[2J\\u0007\"\n", unreachable,
         "unknown variant `\\u{1b}[2J\\u{7}`, expected"},
        {"a shortcut", "shortcut = \"Ctrl+\\u001b[2J\\u0007\"\n", unreachable,
         "\"\\u{1b}[2J\\u{7}\" in the shortcut \"Ctrl+\\u{1b}[2J\\u{7}\""},
        {"a cloud URL", "", "\x1b[2J\x07https://x",
         "MIRTEL_API_BASE_URL must be an http or https URL, not \"\\u{1b}[2J\\u{7}https://x\""},
        {"the cloud's answer", "", service.base_url(),
         "the account cannot be checked: the server's answer is not as expected: duplicate field `\\u{1b}[2J`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        support::test_fixtures::TemporaryDirectory const directory("mirtel-echo");
        // The directory's own name holds an escape sequence and a bell, so messages that quote a
        // path are tested as well. The first case expects the end of this name in its escaped
        // form.
        std::filesystem::path const home = directory.path() / "ada\x1b[2J\x07";
        std::filesystem::create_directories(home / ".config/mirtel");
        std::ofstream(home / ".config/mirtel/account.json") << account;
        std::ofstream(home / ".config/mirtel/config.toml") << c.configuration;
        // The sign-in URL is the fake service in each case, while the API URL varies: unreachable,
        // malformed, or the fake service when its answer is what gets echoed.
        Outcome const outcome = run_mirtel({}, {"HOME=" + home.string(), "MIRTEL_API_BASE_URL=" + c.service,
                                                "MIRTEL_AUTH_BASE_URL=" + service.base_url()});
        EXPECT_EQ(outcome.exit_code, 1);
        // Covers the whole of standard error, including lines that libraries wrote, because the
        // terminal would receive those too.
        EXPECT_FALSE(has_control_characters(outcome.standard_error)) << outcome.standard_error;
        // A search rather than a comparison of lines, since the expected text can start in the
        // middle of a line and run over several, as the first case's does.
        EXPECT_NE(outcome.standard_error.find(c.shown), std::string::npos) << outcome.standard_error;
    }
}

// config.toml and the notes as the helper reads them when it starts.
TEST(HelperSettings, UnreadableFilesGiveDefaultsAndEmptyNotes) {
    namespace fs = std::filesystem;
    std::string const not_utf8 = "caff\xe8";
    // The expected settings are not listed field by field: the test parses used_configuration
    // itself and compares the results. An empty string there stands for the defaults, and an empty
    // read_notes for notes that were dropped.
    struct Case {
        char const* name;
        std::optional<std::string> configuration; // none: no config.toml
        std::optional<std::string> notes;         // none: a directory where the notes file would be
        std::string used_configuration;           // what the settings come from
        std::string read_notes;
    };
    // Each file fails on its own: a bad config.toml leaves the notes intact, and bad notes leave
    // the settings intact. The last case is one byte over the limit, and the expected notes are
    // then empty, not cut to size. An empty notes string still writes a file, of zero bytes.
    Case const cases[] = {
        {"no files", std::nullopt, "", "", ""},
        {"both read", "language = \"lt\"\nshortcut = \"Alt+F1\"\n", "Printer: Brother.",
         "language = \"lt\"\nshortcut = \"Alt+F1\"\n", "Printer: Brother."},
        {"config.toml not UTF-8", "language = \"lt\"\n# " + not_utf8 + "\n", "Printer: Brother.", "",
         "Printer: Brother."},
        {"notes not UTF-8", "read_aloud = false\n", "Printer: " + not_utf8, "read_aloud = false\n", ""},
        {"notes unreadable", "shortcut_mode = \"press\"\n", std::nullopt, "shortcut_mode = \"press\"\n", ""},
        {"notes over 1 MiB", "", std::string(support::whole_file_size_limit + 1, 'a'), "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Home const home;
        if (c.configuration)
            home.write("config.toml", *c.configuration);
        fs::path const notes = home.path() / ".config/mirtel/computer-notes.md";
        // A directory at the file's path cannot be read as a file by any user, whereas a file
        // without read permission would still open for root.
        if (c.notes)
            home.write("computer-notes.md", *c.notes);
        else
            fs::create_directory(notes);
        // Called directly in this process, without the executable. Success is required in every
        // case, because an unreadable file is not an error here.
        support::Result<HelperSettings> const settings = helper_settings(home.path());
        ASSERT_TRUE(settings) << settings.error();
        // Parsed with the same home, so a default that depends on the home directory comes out
        // alike on both sides.
        support::Result<configuration::Configuration> const expected =
            configuration::Configuration::parse(c.used_configuration, home.path());
        ASSERT_TRUE(expected);
        EXPECT_EQ(settings->configuration.language, expected->language);
        EXPECT_EQ(settings->configuration.shortcut, expected->shortcut);
        EXPECT_EQ(settings->configuration.shortcut_mode, expected->shortcut_mode);
        EXPECT_EQ(settings->configuration.read_aloud, expected->read_aloud);
        // The path stays that of the notes file even in the cases where its contents could not be
        // used.
        EXPECT_EQ(settings->configuration.computer_notes_path, notes);
        EXPECT_EQ(settings->computer_notes, c.read_notes);
    }
}

TEST(HelperSettings, AConfigurationThatDoesNotParseFailsWithItsPath) {
    Home const home;
    home.write("config.toml", "language = \n");
    support::Result<HelperSettings> const settings = helper_settings(home.path());
    ASSERT_FALSE(settings);
    std::string const path = (home.path() / ".config/mirtel/config.toml").string();
    // The message has no "mirtel: " in front at this level; the start-up test of the same mistake,
    // which reads standard error, finds it there.
    EXPECT_TRUE(settings.error().starts_with(path + ": ")) << settings.error();
}

TEST(RealRequirements, TheVoiceFollowsReadingAloudAndTheLanguage) {
    auto server = x11::test_fixtures::PrivateXServer::start({.width = 800, .height = 600, .compositing = false});
    ASSERT_TRUE(server) << server.error();
    // Neither the URLs nor the account file lead anywhere. Putting the requirements together must
    // succeed all the same, so it cannot depend on reaching the cloud or on being signed in.
    auto client = cloud_client::CloudClient::make({unreachable, unreachable}, "/nonexistent/account.json");
    // Starts from the defaults of an empty configuration and changes just the two fields under
    // test, so a difference between the results comes from them.
    auto const requirements_for = [&](bool read_aloud, configuration::Language language) {
        support::Result<configuration::Configuration> configuration =
            configuration::Configuration::parse("", "/home/x");
        configuration->read_aloud = read_aloud;
        configuration->language = language;
        return real_requirements(*configuration, client, nullptr);
    };
    auto const off = requirements_for(false, configuration::Language::Italian);
    ASSERT_TRUE(off) << off.error().message;
    // With reading aloud off, a null synthesizer is a valid result and not a failure; code that
    // uses the requirements has to allow for it.
    EXPECT_EQ(off->requirements.speech_synthesizer, nullptr);
    EXPECT_TRUE(off->at_rest);
    auto const lithuanian = requirements_for(true, configuration::Language::Lithuanian);
    ASSERT_TRUE(lithuanian);
    // The cast gives null both for a synthesizer of another class and for none at all, so this one
    // check rules out both.
    EXPECT_NE(dynamic_cast<system_voice_speech_synthesizer::SystemVoiceSpeechSynthesizer*>(
                  lithuanian->requirements.speech_synthesizer.get()),
              nullptr);
    // Italian and English both get the cloud's voice; of the three languages tried, Lithuanian
    // alone gets the system's.
    for (configuration::Language const language :
         {configuration::Language::Italian, configuration::Language::English}) {
        auto const cloud = requirements_for(true, language);
        ASSERT_TRUE(cloud);
        EXPECT_NE(dynamic_cast<cloud_speech_synthesizer::CloudSpeechSynthesizer*>(
                      cloud->requirements.speech_synthesizer.get()),
                  nullptr);
    }
}

// The settings window's processes on a display of the test's own, with or
// without a window manager.
class SettingsWindowsOnOneDisplay {
public:
    // A constructor cannot return an error, so a failure is kept in failure_. Tests must look at
    // failure() before anything else: when the server did not start, display_ is still null and
    // the other methods would use it.
    explicit SettingsWindowsOnOneDisplay(bool window_manager) {
        auto started = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800, .compositing = false});
        if (!started) {
            failure_ = started.error();
            return;
        }
        server_ = std::move(*started);
        // A null name means the display in DISPLAY. The connection can be opened only once the
        // server is running, and openbox is waited for through this connection, hence the order of
        // the three steps.
        display_.reset(XOpenDisplay(nullptr));
        if (window_manager && !start_openbox())
            failure_ = "openbox did not start";
    }

    // Ends the processes that exit_status() has not already collected. This body runs before the
    // members are destroyed, so the programs are ended while their X server is still there.
    ~SettingsWindowsOnOneDisplay() {
        for (pid_t const process : processes_)
            support::test_fixtures::end_process(process);
    }

    std::optional<std::string> const& failure() const { return failure_; }

    // The exit status of `process` once it has ended (-1 for a signal); none
    // while it runs, and when it has not ended within a limit that only ends
    // a broken run.
    std::optional<int> exit_status(pid_t process, std::chrono::seconds limit = 60s) {
        // With WNOHANG, waitpid returns 0 while the process runs and its id once it has ended, so
        // the condition can be polled. A limit of 0s turns the wait into a question about the
        // present moment.
        int status = 0;
        if (!support::test_fixtures::eventually([&] { return waitpid(process, &status, WNOHANG) == process; }, limit))
            return std::nullopt;
        // The process has been collected, so the system may give its number to another one. Left
        // in the list, it could make the destructor end a stranger.
        std::erase(processes_, process);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts `arguments` with `settings` applied to this environment
    // ("NAME=value" sets, "NAME" removes), its output into `log`.
    pid_t start(std::vector<std::string> arguments, std::vector<std::string> const& settings,
                std::string const& log = "/dev/null") {
        pid_t const pid = support::test_fixtures::start_process(std::move(arguments),
                                                                support::test_fixtures::environment_with(settings), log)
                              .value_or(-1);
        processes_.push_back(pid);
        return pid;
    }

    // The one mapped window of the class `name` (WM_CLASS); none while there
    // is none, and when there are several.
    std::optional<::Window> window_of_class(std::string const& name) const {
        // The pattern is anchored at both ends, so a longer class name that merely contains `name`
        // does not match. The output is one window id per line, and no output leaves the list
        // empty.
        std::istringstream ids(
            support::test_fixtures::output_of("xdotool search --onlyvisible --classname '^" + name + "$' 2>/dev/null"));
        std::vector<::Window> windows;
        for (::Window id = 0; ids >> id;)
            windows.push_back(id);
        if (windows.size() != 1)
            return std::nullopt;
        return windows.front();
    }

    // Tells none from several, which window_of_class() reports alike. When nothing matches, wc
    // still prints 0, so there is a number to convert.
    int windows_of_class(std::string const& name) const {
        return std::stoi(support::test_fixtures::output_of("xdotool search --onlyvisible --classname '^" + name +
                                                           "$' 2>/dev/null | wc -l"));
    }

    // Whether `window` is mapped, its ancestors too.
    bool viewable(::Window window) const {
        // The structure is filled in only when the call succeeds, so the state is read after that
        // check. A minimised window is unmapped, or its frame is, and either way it is not
        // viewable.
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_.get(), window, &attributes) && attributes.map_state == IsViewable;
    }

    // Whether `upper` is stacked above `lower` (as a window manager's
    // frames are, where one runs).
    bool above(::Window upper, ::Window lower) const {
        // The root's children are compared, so both windows are first traced to their top-level
        // ancestor: under a window manager they sit inside frames. With [other, frame of lower,
        // frame of upper] the positions are 1 and 2, and upper is above.
        std::vector<::Window> const stacking = top_level_windows(); // bottom to top
        return std::ranges::find(stacking, top_level(upper)) > std::ranges::find(stacking, top_level(lower));
    }

    // Asks the window manager to minimise `window` (ICCCM's WM_CHANGE_STATE).
    void minimise(::Window window) const {
        // This only sends a request to the window manager and returns before it is acted on, so
        // the caller has to poll viewable(). Without a window manager nobody would answer it.
        XIconifyWindow(display_.get(), window, DefaultScreen(display_.get()));
        XFlush(display_.get());
    }

    // Asks `window` to close, as its title bar's close button does.
    void close(::Window window) const {
        // A polite request, which the program handles itself and can follow with an ordinary exit
        // and status; destroying the window from outside would not test that. Format 32 means the
        // data is read as longs, and an empty event mask sends the event to the client that
        // created the window.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_.get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_.get(), window, False, NoEventMask, &event);
        XFlush(display_.get());
    }

private:
    // By ICCCM a window manager owns the selection WM_S0 for screen 0, so an owner shows that
    // openbox has taken over. Waiting for it here means that windows opened later are managed from
    // the start. Its process is recorded by start() and ended by the destructor.
    bool start_openbox() {
        start({"openbox"}, {});
        Atom const manager = XInternAtom(display_.get(), "WM_S0", False);
        return support::test_fixtures::eventually([&] { return XGetSelectionOwner(display_.get(), manager) != None; },
                                                  60s);
    }

    std::vector<::Window> top_level_windows() const {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_.get(), DefaultRootWindow(display_.get()), &root, &parent, &children, &count);
        // The ids are copied before Xlib's array is freed. A root without children gives a null
        // pointer and a count of 0, which makes an empty vector.
        std::vector<::Window> windows(children, children + count);
        if (children != nullptr)
            XFree(children);
        return windows;
    }

    ::Window top_level(::Window window) const {
        // Climbs from parent to parent until the next one is the root. A window inside a frame
        // gives the frame; without a window manager the window is normally the root's own child
        // and is returned in the first round.
        for (;;) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_.get(), window, &root, &parent, &children, &count))
                return window;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                return window;
            window = parent;
        }
    }

    std::optional<std::string> failure_;
    std::unique_ptr<x11::test_fixtures::PrivateXServer> server_;
    // Declared after server_ and so destroyed before it: the connection is closed while the server
    // still runs. XCloseDisplay is not called when the pointer is null.
    std::unique_ptr<::Display, int (*)(::Display*)> display_{nullptr, XCloseDisplay};
    std::vector<pid_t> processes_;
};

// A second `mirtel --settings` on a display where the settings window is
// open (from the tray menu, or by hand): no second window, the open one comes
// to the front, and the second process lasts as long as that window, so that
// a helper waiting for it restarts only once the window has closed.
TEST(SettingsWindow, ASecondOneBringsTheOpenOneToTheFrontAndEndsWithIt) {
    struct Case {
        char const* name;
        bool window_manager;
        bool minimised; // only a window manager brings it back
    };
    Case const cases[] = {
        {"covered, without a window manager", false, false},
        {"covered, under openbox", true, false},
        {"minimised, under openbox", true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWindowsOnOneDisplay desktop(c.window_manager);
        ASSERT_FALSE(desktop.failure()) << *desktop.failure();
        Home const home;
        support::test_fixtures::TemporaryDirectory const logs("mirtel-settings-logs");
        // The language is fixed because the message is compared in English below. Leak detection
        // is off so that, in a build with the sanitizer, a leak report cannot change the exit
        // statuses that the test checks.
        std::vector<std::string> const environment{
            "HOME=" + home.path().string(), "LANGUAGE=en", "MIRTEL_API_BASE_URL=" + unreachable,
            "MIRTEL_AUTH_BASE_URL=" + unreachable, "LSAN_OPTIONS=detect_leaks=0"};
        std::filesystem::path const first_log = logs.path() / "first";
        pid_t const first = desktop.start({MIRTEL_EXECUTABLE, "--settings"}, environment, first_log.string());
        // Filled in by the condition that is being polled, so the id that ended the wait is the
        // one used afterwards.
        std::optional<::Window> window;
        ASSERT_TRUE(support::test_fixtures::eventually(
            [&] { return (window = desktop.window_of_class("mirtel-settings")).has_value(); }, 60s))
            << support::test_fixtures::contents_of(first_log);
        // Another window opens over it.
        desktop.start({"xlogo", "-geometry", "1280x800+0+0"}, {});
        std::optional<::Window> cover;
        ASSERT_TRUE(support::test_fixtures::eventually(
            [&] { return (cover = desktop.window_of_class("xlogo")) && desktop.above(*cover, *window); }, 60s));
        if (c.minimised) {
            desktop.minimise(*window);
            // Waits until the window is really gone. Otherwise the check after the second start
            // could succeed on the state from before the minimising.
            ASSERT_TRUE(support::test_fixtures::eventually([&] { return !desktop.viewable(*window); }, 60s));
        }

        // A log of its own, so that the message checked at the end can only have come from the
        // second process.
        std::filesystem::path const second_log = logs.path() / "second";
        pid_t const second = desktop.start({MIRTEL_EXECUTABLE, "--settings"}, environment, second_log.string());
        // Both conditions are needed: a minimised window has to be mapped again, and a covered one
        // is viewable all along but has to rise above the logo.
        EXPECT_TRUE(support::test_fixtures::eventually(
            [&] { return desktop.viewable(*window) && desktop.above(*window, *cover); }, 60s))
            << "the open window comes to the front";
        EXPECT_EQ(desktop.windows_of_class("mirtel-settings"), 1);
        // Asked only after the window has come to the front, when the second process has done its
        // visible work and could wrongly have ended.
        EXPECT_EQ(desktop.exit_status(second, 0s), std::nullopt) << "the second waits while the window is open";

        // Closing the one window must end both processes, each with status 0: the first because it
        // owns the window, the second because it was waiting for it.
        desktop.close(*window);
        EXPECT_EQ(desktop.exit_status(first), 0);
        EXPECT_EQ(desktop.exit_status(second), 0) << "the second ends with the window";
        EXPECT_EQ(mirtel_lines(support::test_fixtures::contents_of(second_log)),
                  std::vector<std::string>{
                      "mirtel: the settings window is already open on this display: it is brought to the front"});
        EXPECT_EQ(desktop.windows_of_class("mirtel-settings"), 0);
    }
}

} // namespace
} // namespace mirtel::app
