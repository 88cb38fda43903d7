// The primary monitor moves while a click step is shown, as when a laptop
// is docked: the real session, the real overlay and the real pointer, on a
// private X server with two monitors side by side; the user's clicks made
// with xdotool.

// gtest goes first: the X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "gl_driver.h"
#include "helper_windows.h"
#include "host_run.h"
#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"
#include "mirtel/scripted_microphone/scripted_microphone.h"
#include "mirtel/scripted_screen_capturer/scripted_screen_capturer.h"
#include "mirtel/scripted_speech_recognizer/scripted_speech_recognizer.h"
#include "mirtel/session/run_session.h"
#include "mirtel/system_clock/system_clock.h"
#include "mirtel/x11/step_area.h"
#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"
#include "private_x_server.h"
#include "recording_guidance_model.h"
#include "subprocess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace mirtel::ui_host {
namespace {

using namespace std::chrono_literals;
using x11::test_fixtures::PrivateXServer;

constexpr x11::Monitor left_monitor{.primary = true, .x = 0, .y = 0, .width = 1920, .height = 1080};
constexpr x11::Monitor right_monitor{.primary = true, .x = 1920, .y = 0, .width = 1920, .height = 1080};
// The target of both steps, in pixels of the primary area: on the left
// monitor a green button, on the right one a red one at the same place.
constexpr session::ScreenRect target{700, 400, 100, 40};

// Makes `primary` the primary monitor and the other one a plain monitor
// beside it.
void make_primary(PrivateXServer const& server, x11::Monitor const& primary) {
    auto const set = [&](std::string const& name, x11::Monitor const& monitor, bool is_primary) {
        server.run("xrandr --delmonitor " + name + " >/dev/null 2>&1");
        ASSERT_EQ(server.run("xrandr --setmonitor '" + std::string(is_primary ? "*" : "") + name +
                             "' 1920/480x1080/270+" + std::to_string(monitor.x) + "+0 none"),
                  0);
    };
    bool const left = primary == left_monitor;
    set("mirtel-left", left_monitor, left);
    set("mirtel-right", right_monitor, !left);
}

// A colour of the screen as the user sees it.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(Rgb const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Rgb const& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The desktop: unlike the grey a compositing manager shows where nothing
// is mapped.
constexpr Rgb desktop{0xa0, 0xa0, 0xa0};
constexpr Rgb green{0x20, 0xa0, 0x40};
constexpr Rgb red{0xc0, 0x30, 0x30};

bool amber(Rgb const& c) {
    return std::abs(c.r - ui::colours::amber.r) <= 2 && std::abs(c.g - ui::colours::amber.g) <= 2 &&
           std::abs(c.b - ui::colours::amber.b) <= 2;
}

// The session on a thread of its own with scripted requirements but the
// real pointer, and the overlay driven on this thread as the main loop
// drives it: a frame when the published state changed, when the host
// wants one, or when the last frame asked to be drawn again.
class MovingMonitor : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start({.width = 3840, .height = 1080});
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
        reader_ = XOpenDisplay(server_->display_name().c_str());
        ASSERT_NE(reader_, nullptr);
        make_primary(*server_, left_monitor);
        start_window("#a0a0a0", "3840x1080+0+0");
        ASSERT_TRUE(support::test_fixtures::eventually([&] { return screen(100, 100) == desktop; }, 20s));
        start_window("#20a040", "100x40+700+400");
        start_window("#c03030", "100x40+2620+400");
        ASSERT_TRUE(support::test_fixtures::eventually(
            [&] { return screen(750, 420) == green && screen(2670, 420) == red; }, 20s))
            << screen(750, 420) << screen(2670, 420);

        recognizer_.push_text("scan a letter");
        model_.push_guidance(click_step());
        model_.push_guidance(click_step());
        model_.push_guidance(session::guidance::Done{.message = std::nullopt, .announce = false});
        capturer_.push_screenshot(
            session::Screenshot{.pixels = session::share_pixels(std::vector<std::uint8_t>(48 * 30 * 4, 0x80)),
                                .width = 48,
                                .height = 30,
                                .scale_factor = 1.0});
        microphone_.set_levels({0.1f, 0.2f});

        published_.set_listener([this] { requested_ = true; });
        auto run = tools::HostRun::start(published_, configuration::Language::English, step_area_);
        ASSERT_TRUE(run) << run.error();
        run_ = std::move(*run);
        test_support::keep_gl_driver_loaded();

        session::Requirements requirements{
            .guidance_model = std::make_unique<session::fakes::RecordingGuidanceModel>(questions_),
            .microphone = std::make_unique<scripted_microphone::ScriptedMicrophone>(microphone_),
            .speech_recognizer = std::make_unique<scripted_speech_recognizer::ScriptedSpeechRecognizer>(recognizer_),
            .speech_synthesizer = nullptr,
            .screen_capturer = std::make_unique<scripted_screen_capturer::ScriptedScreenCapturer>(capturer_),
            .pointer_observer = std::make_unique<x11_pointer_observer::X11PointerObserver>(nullptr, step_area_),
            .clock = std::make_unique<system_clock::SystemClock>(),
        };
        auto [sender, receiver] = session::make_command_channel();
        sender_ = std::move(sender);
        session_ = std::thread(session::run_session,
                               session::Session(std::move(requirements), "", configuration::Language::English),
                               std::move(receiver), published_);
    }

    void TearDown() override {
        sender_.reset();
        if (session_.joinable())
            session_.join();
        run_.reset();
        if (reader_ != nullptr)
            XCloseDisplay(reader_);
        for (pid_t window : windows_)
            support::test_fixtures::end_process(window);
    }

    static session::Step click_step() {
        return session::Step{session::ClickStep{.instruction = "Click the button",
                                                .detail = std::nullopt,
                                                .target_label = "Button",
                                                .target = target,
                                                .recovery = false,
                                                .completes_request = false}};
    }

    void start_window(std::string const& colour, std::string const& geometry) {
        windows_.push_back(
            support::test_fixtures::start_process({"xlogo", "-bg", colour, "-fg", colour, "-geometry", geometry},
                                                  support::test_fixtures::environment_with({}))
                .value_or(-1));
    }

    Rgb screen(int x, int y) {
        XImage* image = XGetImage(reader_, DefaultRootWindow(reader_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {-1, -1, -1};
        unsigned long const value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                static_cast<int>(value & 0xFF)};
    }

    // Runs frames as the main loop would until `done`, by default for up to
    // a minute (the session's own pace and a busy machine's).
    bool frames_until(std::function<bool()> const& done, std::chrono::milliseconds limit = 60s) {
        return support::test_fixtures::eventually(
            [&] {
                // What the overlay tells the session (the area its panel covers).
                while (auto command = run_->commands.try_receive())
                    (void)sender_->send(*command);
                run_->x11->handle_events();
                double const now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
                if (requested_.exchange(false) || run_->host->wants_frame() || now >= redraw_at_) {
                    RedrawDelay const delay = run_->host->frame(now);
                    redraw_at_ = delay == no_redraw ? std::numeric_limits<double>::infinity()
                                                    : now + std::chrono::duration<double>(delay).count();
                }
                return done();
            },
            limit);
    }

    bool phase_is_click_step() const {
        return std::holds_alternative<session::phase::ClickStep>(published_.current().phase);
    }

    std::size_t questions() const {
        auto const queries = questions_.queries();
        return queries.empty() ? 0 : queries.front().size();
    }

    // Clicks at (x, y) of the screen until the session takes the click and
    // leaves the step, then waits for its next question. A click made before
    // the session watched the pointer counts for nothing: it watches from its
    // first tick after the step is shown. Each time it waits longer.
    bool click_until_taken(int x, int y) {
        std::size_t const asked = questions();
        for (std::chrono::milliseconds patience = 2s; patience <= 32s; patience *= 2) {
            server_->run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                         " mousedown 1 sleep 0.1 mouseup 1");
            if (frames_until([&] { return !phase_is_click_step(); }, patience))
                return frames_until([&] { return questions() > asked; });
        }
        return false;
    }

    // The helper has drawn the step over `area`: its overlay lies there, the
    // target's amber frame shows around the target, and the rest is dimmed.
    bool step_drawn_over(x11::Monitor const& area) {
        Rgb const edge = screen(area.x + 750, 390);
        Rgb const away = screen(area.x + 100, 100);
        return run_->host->overlay().frame() == WindowFrame{static_cast<double>(area.x), 0, 1920, 1080} &&
               amber(edge) && away.r < desktop.r - 40;
    }

    // Nothing of the helper's shows on `area`.
    bool nothing_drawn_over(x11::Monitor const& area, Rgb button) {
        return screen(area.x + 100, 100) == desktop && screen(area.x + 750, 390) == desktop &&
               screen(area.x + 750, 420) == button;
    }

    void save_screen(std::string const& name) {
        server_->run("import -window root " + testing::TempDir() + "mirtel_moving_monitor_" + name + ".png");
    }

    std::unique_ptr<PrivateXServer> server_;
    ::Display* reader_ = nullptr;
    std::vector<pid_t> windows_;
    scripted_microphone::ScriptedMicrophone microphone_;
    scripted_speech_recognizer::ScriptedSpeechRecognizer recognizer_ =
        scripted_speech_recognizer::ScriptedSpeechRecognizer::with_delay(3ms);
    scripted_guidance_model::ScriptedGuidanceModel model_ =
        scripted_guidance_model::ScriptedGuidanceModel::with_delay(3ms);
    session::fakes::RecordingGuidanceModel const questions_{
        std::make_shared<scripted_guidance_model::ScriptedGuidanceModel>(model_)};
    scripted_screen_capturer::ScriptedScreenCapturer capturer_;
    std::shared_ptr<x11::StepArea> step_area_ = std::make_shared<x11::StepArea>();
    session::PublishedState published_{session::State{session::phase::Idle{}, session::SpeechState::Off}};
    std::atomic<bool> requested_ = false;
    std::unique_ptr<tools::HostRun> run_;
    std::optional<session::CommandSender> sender_;
    std::thread session_;
    std::chrono::steady_clock::time_point const started_ = std::chrono::steady_clock::now();
    double redraw_at_ = 0.0;
};

// The step stays over the monitor its screenshot showed, and a click counts
// from there, until the step ends: a click on the new primary monitor where
// nothing is drawn is a click beside the target; the next step comes to the
// new primary monitor, leaving nothing on the old one, and a click where its
// target is drawn completes it, however the monitors move meanwhile.
TEST_F(MovingMonitor, WhatIsDrawnAndWhereAClickCountsAgree) {
    (void)sender_->send(session::command::Start{});
    ASSERT_TRUE(
        frames_until([&] { return std::holds_alternative<session::phase::Listening>(published_.current().phase); }));
    (void)sender_->send(session::command::StopListening{});
    ASSERT_TRUE(frames_until([&] { return phase_is_click_step() && step_drawn_over(left_monitor); }));
    save_screen("1_step_shown");

    make_primary(*server_, right_monitor);
    ASSERT_TRUE(frames_until([&] { return run_->x11->primary_area() == right_monitor && !run_->host->wants_frame(); }));
    EXPECT_TRUE(step_drawn_over(left_monitor))
        << "the step stays where its screenshot came from: " << screen(left_monitor.x + 750, 390);
    EXPECT_TRUE(nothing_drawn_over(right_monitor, red)) << screen(right_monitor.x + 750, 390);
    save_screen("2_primary_moved_right");

    // Where the target would lie on the new primary monitor nothing is drawn:
    // a click there is beside the target.
    ASSERT_TRUE(click_until_taken(right_monitor.x + 750, 420));
    ASSERT_TRUE(frames_until([&] { return phase_is_click_step() && step_drawn_over(right_monitor); }));
    EXPECT_TRUE(nothing_drawn_over(left_monitor, green))
        << "nothing is left on the old primary monitor: " << screen(left_monitor.x + 750, 390);
    save_screen("3_next_step_on_the_new_primary");

    make_primary(*server_, left_monitor);
    ASSERT_TRUE(frames_until([&] { return run_->x11->primary_area() == left_monitor && !run_->host->wants_frame(); }));
    EXPECT_TRUE(step_drawn_over(right_monitor)) << screen(right_monitor.x + 750, 390);
    save_screen("4_primary_moved_back");
    // Where the target is drawn, the click is on the target.
    ASSERT_TRUE(click_until_taken(right_monitor.x + 750, 420));

    auto const queries = questions_.queries();
    ASSERT_EQ(queries.size(), 1u);
    ASSERT_EQ(queries[0].size(), 3u);
    EXPECT_EQ(queries[0][1].reason, session::QueryReason(session::StepOutcome::ClickedOutsideTarget));
    EXPECT_EQ(queries[0][2].reason, session::QueryReason(session::StepOutcome::ClickedInsideTarget));
}

} // namespace
} // namespace mirtel::ui_host
