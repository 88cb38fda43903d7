// The real helper from a spoken request to done: an X server, a sound server
// whose microphone the test feeds, and a fake cloud service, all the test's
// own; the user's part played with xdotool.

#include <gtest/gtest.h>

#include "fake_cloud_service.h"
#include "private_pulse_audio.h"
#include "private_x_server.h"
#include "subprocess.h"
#include "temporary_directory.h"

#include "mirtel/support/base64.h"
#include "mirtel/support/unique_fd.h"

#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::app {
namespace {

namespace fake = cloud_client::fake_service;
using namespace std::chrono_literals;

constexpr std::uint32_t microphone_rate = 22050; // espeak-ng's own rate
// The window the guidance points at, in pixels of the (only) display.
constexpr int target_x = 700, target_y = 400, target_width = 300, target_height = 200;

using support::test_fixtures::contents_of;
using support::test_fixtures::end_process;
using support::test_fixtures::environment_with;
using support::test_fixtures::output_of;
using x11::test_fixtures::input_area;
using x11::test_fixtures::resting_input_area;
using x11::test_fixtures::visible_window;
using x11::test_fixtures::visible_window_count;
using x11::test_fixtures::WindowGeometry;

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit = 30s) {
    return support::test_fixtures::eventually(condition, limit);
}

pid_t start(std::vector<std::string> arguments, std::vector<std::string> const& environment,
            std::string const& output = "/dev/null") {
    return support::test_fixtures::start_process(std::move(arguments), environment, output).value_or(-1);
}

// The request spoken by espeak-ng, as mono 16-bit samples at its rate.
std::string spoken_request() {
    std::string const wav = output_of("espeak-ng -v en --stdout 'How do I open the report?' 2>/dev/null");
    constexpr std::size_t header_size = 44;
    return wav.size() > header_size ? wav.substr(header_size) : std::string();
}

// The colour of a pixel of a JPEG.
std::array<int, 3> jpeg_pixel(std::string const& jpeg, int x, int y) {
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(decoder, reinterpret_cast<unsigned char const*>(jpeg.data()), jpeg.size(), &width, &height,
                        &subsampling, &colourspace);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    tjDecompress2(decoder, reinterpret_cast<unsigned char const*>(jpeg.data()), jpeg.size(), rgb.data(), width, 0,
                  height, TJPF_RGB, 0);
    tjDestroy(decoder);
    if (x >= width || y >= height)
        return {-1, -1, -1};
    unsigned char const* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

// The System V shared memory segments a process has attached that hold a
// picture of the whole screen: the screen capture's, shared with the X
// server. (The overlay, parked, presents a pixel through a small one.)
int screen_sized_segments(pid_t process) {
    constexpr unsigned long screen_bytes = 1280 * 800 * 4;
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        if (line.find(" /SYSV") != std::string::npos && std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 &&
            end - start >= screen_bytes)
            ++count;
    }
    return count;
}

// Clicks the helper's tray icon until its menu shows (a tray lays its icons
// out again when one docks, so a click may miss; a second click on the icon
// closes the menu, so a slow build gets time to open it).
bool open_tray_menu(x11::test_fixtures::PrivateXServer const& server) {
    return eventually(
        [&] {
            if (std::optional<WindowGeometry> const icon = visible_window("^Help$"))
                server.run("xdotool mousemove " + std::to_string(icon->x + icon->width / 2) + " " +
                           std::to_string(icon->y + icon->height / 2) + " click 1");
            return eventually([] { return visible_window("^Mirtel$").has_value(); }, 8s);
        },
        40s);
}

bool tray_menu_closed() {
    return eventually([] { return !visible_window("^Mirtel$").has_value(); });
}

std::string requests_to_body(std::vector<fake::RecordedRequest> const& requests, std::string_view path) {
    for (auto const& request : requests)
        if (request.path() == path)
            return request.body;
    return "{}";
}

TEST(Helper, FromASpokenRequestThroughAClickStepToDone) {
    fake::keep_proxies_off_loopback();
    auto x_server = x11::test_fixtures::PrivateXServer::start({.width = 1280, .height = 800});
    ASSERT_TRUE(x_server) << x_server.error();
    auto sound = audio::test_fixtures::PrivatePulseAudio::start_with_microphone(microphone_rate);
    if (!sound)
        GTEST_SKIP() << "no sound server: " << sound.error();
    std::string const speech = spoken_request();
    ASSERT_GT(speech.size(), microphone_rate) << "espeak-ng speaks the request";

    // The user's home: signed in, English, nothing read aloud; ALSA reaches the sound server.
    std::filesystem::path const home =
        std::filesystem::path(testing::TempDir()) / ("helper-home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / ".config/mirtel");
    std::ofstream(home / ".config/mirtel/account.json") << R"({"email": "ada@example.com", "refresh_token": "r-1"})";
    std::ofstream(home / ".config/mirtel/config.toml") << "language = \"en\"\nread_aloud = false\n";
    std::ofstream(home / ".config/mirtel/computer-notes.md") << "The printer is in the hall.\n";
    std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";

    std::mutex mutex;
    int guidance_answers = 0;
    fake::FakeCloudService service;
    service.set_responder([&](fake::RecordedRequest const& request) -> fake::ScriptedAnswer {
        std::string_view const path = request.path();
        if (path == "/oauth2/token")
            return {200, {}, R"({"access_token": "access-1", "expires_in": 3600})"};
        if (path == "/v1/account")
            return {200, {}, R"({"email": "ada@example.com"})"};
        if (path == "/v1/transcriptions")
            return {200, {}, R"({"text": "How do I open the report?"})"};
        if (path == "/v1/guidance") {
            std::lock_guard lock(mutex);
            if (guidance_answers++ == 0)
                return {200, {}, R"({"kind": "step", "step": {"kind": "click", "instruction": "Click the green window",
                    "target": {"x": 700, "y": 400, "width": 300, "height": 200}, "recovery": false,
                    "completes_request": false}})"};
            return {200, {}, R"({"kind": "done", "announce": false})"};
        }
        return {404, {}, ""};
    });

    std::string const log = std::string(testing::TempDir()) + "helper-" + std::to_string(getpid()) + ".log";
    std::filesystem::remove(log);
    std::vector<std::string> const environment =
        environment_with({"HOME=" + home.string(), "MIRTEL_API_BASE_URL=" + service.base_url(),
                          "MIRTEL_AUTH_BASE_URL=" + service.base_url()});
    // A grey background, then the green window above it.
    std::vector<pid_t> helpers{
        start({"xlogo", "-bg", "#808080", "-fg", "#808080", "-geometry", "1280x800+0+0"}, environment, "/dev/null")};
    ASSERT_TRUE(eventually([] { return visible_window_count("^xlogo$") == 1; }));
    // A system tray, for the helper's icon.
    helpers.push_back(start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                             "--transparent", "false"},
                            environment, "/dev/null"));
    ASSERT_TRUE(eventually([] { return visible_window("^panel$").has_value(); }));
    helpers.push_back(
        start({"xlogo", "-bg", "#20a040", "-fg", "#20a040", "-geometry", "300x200+700+400"}, environment, "/dev/null"));
    ASSERT_TRUE(eventually([] { return visible_window_count("^xlogo$") == 2; }));
    pid_t const mirtel = start({MIRTEL_EXECUTABLE}, environment, log);
    auto const end_all = [&] {
        end_process(mirtel);
        for (pid_t helper : helpers)
            end_process(helper);
        std::filesystem::remove_all(home);
    };
    ASSERT_TRUE(eventually([&] {
        return !service.requests().empty() &&
               std::system(("DISPLAY=" + (*x_server)->display_name() +
                            " xdotool search --name '^Mirtel \\(guide\\)$' >/dev/null 2>&1")
                               .c_str()) == 0;
    })) << contents_of(log);

    // The user holds F12 and speaks. The panel shows once the helper
    // listens, which is once the microphone records. A press before the
    // helper holds the key is lost: let go and press again when the panel
    // has not come, each time waiting twice as long (letting go of a press
    // that was seen would end the listening).
    auto const listening = [] { return input_area("^Mirtel \\(guide\\)$").has_value(); };
    bool heard = false;
    for (std::chrono::milliseconds patience = 20s; !heard && patience <= 80s; patience *= 2) {
        (*x_server)->run("xdotool keydown F12");
        heard = eventually(listening, patience);
        if (!heard)
            (*x_server)->run("xdotool keyup F12");
    }
    ASSERT_TRUE(heard) << contents_of(log);
    std::thread speaker([&] {
        // At the pace of speech, as a microphone delivers it: the source
        // passes on whatever the pipe holds at once, and a burst of seconds
        // could overrun a busy helper's recording.
        support::UniqueFd const pipe(open((*sound)->microphone_pipe().c_str(), O_WRONLY));
        std::string const spoken = speech + std::string(2 * microphone_rate, '\0'); // then a second of silence
        constexpr std::size_t chunk = 2 * microphone_rate / 50;                     // 20 ms
        auto const begun = std::chrono::steady_clock::now();
        for (std::size_t written = 0; pipe && written < spoken.size();) {
            std::this_thread::sleep_until(begun + 20ms * (written / chunk));
            ssize_t const count = write(pipe.get(), spoken.data() + written, std::min(chunk, spoken.size() - written));
            if (count <= 0)
                break;
            written += static_cast<std::size_t>(count);
        }
        // The source reads only while the pipe has a writer: keep it open
        // until what is in the pipe has been read.
        eventually([&] {
            int waiting = 0;
            return pipe && ioctl(pipe.get(), FIONREAD, &waiting) == 0 && waiting == 0;
        });
    });
    speaker.join();
    (*x_server)->run("xdotool keyup F12");

    auto const requests_to = [&](std::string_view path) {
        std::vector<fake::RecordedRequest> found;
        for (auto const& request : service.requests())
            if (request.path() == path)
                found.push_back(request);
        return found;
    };
    ASSERT_TRUE(eventually([&] { return requests_to("/v1/guidance").size() == 1; })) << contents_of(log);
    // The step appears beside the window: the panel comes to rest there.
    EXPECT_TRUE(eventually([] {
        std::optional<WindowGeometry> const panel = resting_input_area("^Mirtel \\(guide\\)$");
        return panel && (panel->x >= target_x + target_width || panel->x + panel->width <= target_x ||
                         panel->y >= target_y + target_height || panel->y + panel->height <= target_y);
    }));
    (*x_server)->run("import -window root " + std::string(testing::TempDir()) + "helper-click-step.png");
    // The user goes to the tray icon's menu, then leaves it: by Escape, and
    // by a click beside the menu. Those clicks are the helper's own, as
    // those on its panel are: the step goes on waiting (the next question
    // says the step was clicked inside the target, below).
    ASSERT_TRUE(open_tray_menu(**x_server));
    (*x_server)->run("xdotool key Escape");
    ASSERT_TRUE(tray_menu_closed());
    ASSERT_TRUE(open_tray_menu(**x_server));
    (*x_server)->run("xdotool mousemove 100 700 click 1");
    ASSERT_TRUE(tray_menu_closed());
    EXPECT_EQ(requests_to("/v1/guidance").size(), 1u);
    // The user clicks the window (again, should the click have come before
    // the helper watched for it), each time waiting longer for the next question.
    std::chrono::milliseconds patience = 5s;
    ASSERT_TRUE(eventually(
        [&] {
            (*x_server)->run("xdotool mousemove 850 500 click 1");
            bool const asked = eventually([&] { return requests_to("/v1/guidance").size() == 2; }, patience);
            patience *= 2;
            return asked;
        },
        120s))
        << contents_of(log);
    // Done: at rest again, the helper holds no memory shared with the X server.
    EXPECT_TRUE(eventually([&] { return screen_sized_segments(mirtel) == 0; })) << screen_sized_segments(mirtel);
    // The request is over, and nothing more is asked for it, once the helper
    // is idle: only then does a press of the key start listening (while the
    // helper thinks, its overlay takes the whole screen). A missed press is
    // let go and pressed again, each time waiting twice as long.
    auto const listening_again = [] {
        std::optional<WindowGeometry> const panel = input_area("^Mirtel \\(guide\\)$");
        return panel && panel->width < 1280;
    };
    bool idle = false;
    for (std::chrono::milliseconds press_patience = 5s; !idle && press_patience <= 80s; press_patience *= 2) {
        (*x_server)->run("xdotool keydown F12");
        idle = eventually(listening_again, press_patience);
        if (!idle)
            (*x_server)->run("xdotool keyup F12");
    }
    ASSERT_TRUE(idle) << "the helper listens again after the request" << contents_of(log);
    std::vector<fake::RecordedRequest> const requests = service.requests();
    end_all();

    std::vector<std::string> paths;
    for (auto const& request : requests)
        if (request.path() != "/oauth2/token")
            paths.emplace_back(request.path());
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1/account", "/v1/transcriptions", "/v1/guidance", "/v1/guidance"}));

    auto const transcription = nlohmann::json::parse(requests_to_body(requests, "/v1/transcriptions"));
    auto const audio = support::base64_decode(transcription.at("pcm16_base64").get<std::string>());
    ASSERT_TRUE(audio);
    EXPECT_GT(audio->size(), 16000u * 2) << "more than a second of the spoken request at 16 kHz";

    std::vector<nlohmann::json> guidance;
    for (auto const& request : requests)
        if (request.path() == "/v1/guidance")
            guidance.push_back(nlohmann::json::parse(request.body));
    ASSERT_EQ(guidance.size(), 2u);
    EXPECT_EQ(guidance[0].at("platform"), "linux");
    EXPECT_EQ(guidance[0].at("language"), "en");
    EXPECT_EQ(guidance[0]["query"]["reason"]["request"], "How do I open the report?");
    EXPECT_EQ(guidance[0]["query"]["reason"]["computer_notes"], "The printer is in the hall.\n");
    EXPECT_EQ(guidance[1]["query"]["reason"]["outcome"], "clicked_inside_target");
    EXPECT_EQ(guidance[0].at("conversation_id"), guidance[1].at("conversation_id"));
    auto const jpeg = support::base64_decode(guidance[0]["query"]["screenshot"]["jpeg_base64"].get<std::string>());
    ASSERT_TRUE(jpeg);
    std::array<int, 3> const window = jpeg_pixel(*jpeg, target_x + target_width / 2, target_y + target_height / 2);
    EXPECT_NEAR(window[0], 0x20, 12);
    EXPECT_NEAR(window[1], 0xa0, 12);
    EXPECT_NEAR(window[2], 0x40, 12) << "the screenshot shows the test's window";
}

} // namespace
} // namespace mirtel::app
